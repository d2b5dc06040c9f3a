// SPDX-License-Identifier: GPL-3.0-or-later
// The application shell: the fixed light theme, and what the program says
// when there is no display to show its window on.

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "style/theme.h"

class AppShellTest : public QObject {
    Q_OBJECT

private slots:
    void themeIgnoresTheDesktopsDarkPalette()
    {
        // A dark desktop palette in place before the theme is applied.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(dark);

        tallyleaf::applyAppTheme(*qApp);
        tallyleaf::TallyleafPage page;
        page.resize(tallyleaf::theme::WindowSize);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shot = page.grab().toImage();
        // The screen background beside the keypad, and the card's white.
        QCOMPARE(QColor(shot.pixel(2, page.height() - 2)), tallyleaf::theme::screenBackground);
        const QPoint inCard = page.editor()->mapTo(&page, QPoint(page.editor()->width() / 2, 40));
        QCOMPARE(QColor(shot.pixel(inCard)), tallyleaf::theme::card);
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Tallyleaf"));
    }

    void saysInOneLineWhenThereIsNoDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("hint");
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
        // An X11 desktop is found through DISPLAY; Windows always has its
        // desktop, so these two apply to X11 alone.
        QTest::newRow("no display set") << QString() << QString() << QStringLiteral("no display") << true;
        // A display number that no server on this machine listens on.
        int number = 917;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            ++number;
        const QString unreachable = QStringLiteral(":%1").arg(number);
        QTest::newRow("a display that cannot be reached")
            << unreachable << QString() << QStringLiteral("tallyleaf: cannot connect to display %1").arg(unreachable)
            << true;
#endif
        QTest::newRow("a platform that cannot start")
            << QString() << QStringLiteral("nosuchplatform")
            << QStringLiteral("tallyleaf: cannot start the window: no platform could be started (nosuchplatform)")
            << false;
    }
    void saysInOneLineWhenThereIsNoDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, words);
        QFETCH(bool, hint);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TALLYLEAF_PROGRAM), {});
        QVERIFY(program.waitForFinished(10000));
        // Ended by itself with status 1, not aborted with a core dump.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError()).trimmed();
        QVERIFY2(!err.contains(u'\n'), qPrintable(err));
        QVERIFY2(err.contains(words), qPrintable(err));
        QCOMPARE(err.contains(QStringLiteral("xvfb-run")), hint);
    }
};

QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
