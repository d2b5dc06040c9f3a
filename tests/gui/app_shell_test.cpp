// The application shell: the fixed light theme, and what the program says
// when there is no display to show its window on.

#include <QApplication>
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

    void saysInOneLineWhenThereIsNoDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TALLYLEAF_PROGRAM), {});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError()).trimmed();
        QVERIFY2(!err.contains(u'\n'), qPrintable(err));
        QVERIFY(err.contains(QStringLiteral("no display")));
        QVERIFY(err.contains(QStringLiteral("xvfb-run")));
    }
};

QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
