// SPDX-License-Identifier: GPL-3.0-or-later
// The window's caption, its marker of unsaved changes, its icon, and a notice
// too wide for one line of the window.

#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;

namespace {

// Drives one page window through key presses, file opens and saves, undo and notices, and compares
// what the window then shows with the expected text, sizes or pixels. The test framework calls
// init before and cleanup after each test and each data row, so a row begins with a freshly
// started fixture at this size. File steps are scripted: a path is queued in the fixture's storage
// first, and the page's open or save call comes after it.
constexpr QSize WindowSize(420, 640);

// What the platform shows as the caption: the window's title with the
// modified marker resolved, and the application's display name appended when
// one is set and the title does not already end with it.
QString platformCaption(const QWidget &window)
{
    // The native window's title has the "[*]" placeholder already resolved, unlike the widget's
    // own. The native window must exist by now, since windowHandle() is null before that.
    const QString title = window.windowHandle()->title();
    const QString name = QGuiApplication::applicationDisplayName();
    // With the display name "Tallyleaf", a plain "Tallyleaf" title would come back unchanged, but
    // "Tallyleaf - budget.txt" would gain a second "Tallyleaf" at its end. The row with an
    // ordinary file name is therefore the one that catches a display name being set.
    if (name.isEmpty() || title.endsWith(name))
        return title;
    return title + QStringLiteral(" \u2014 ") + name;
}

} // namespace

class WindowCaptionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppTheme(*qApp); }
    void init() { m_fixture.start(WindowSize); }
    void cleanup() { m_fixture.finish(); }

    void captionNamesTheProgramOnce_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no file") << QString() << QStringLiteral("Tallyleaf");
        QTest::newRow("a file") << QStringLiteral("budget.txt") << QStringLiteral("Tallyleaf - budget.txt");
        QTest::newRow("a file named like the program")
            << QStringLiteral("Tallyleaf") << QStringLiteral("Tallyleaf - Tallyleaf");
    }
    void captionNamesTheProgramOnce()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, caption);
        TallyleafPage &page = *m_fixture.page;
        if (!fileName.isEmpty()) {
            const QString path = m_fixture.dir->filePath(fileName);
            QVERIFY(putFile(path, "1+1\n"));
            m_fixture.storage->openAnswers.push_back(path);
            QVERIFY(page.openNote());
        }
        // The widget's title keeps the placeholder; without it Qt has nowhere to show the modified
        // marker.
        QCOMPARE(page.windowTitle(), caption + QStringLiteral("[*]"));
        QCOMPARE(page.windowHandle()->title(), caption);
        QCOMPARE(platformCaption(page), caption);
        QCOMPARE(page.titleLabel()->text(), caption);
    }

    void markerFollowsEditsSavesAndUndo()
    {
        TallyleafPage &page = *m_fixture.page;
        const QString path = m_fixture.dir->filePath(QStringLiteral("budget.txt"));
        QVERIFY(!page.isWindowModified());

        // Typing on the keypad changes the note.
        page.onKeyPress(QStringLiteral("7"));
        QVERIFY(page.isWindowModified());
        QCOMPARE(page.windowHandle()->title(), QStringLiteral("Tallyleaf*"));

        m_fixture.storage->saveAnswers.push_back(path);
        QVERIFY(page.saveAsNote());
        QVERIFY(!page.isWindowModified());
        QCOMPARE(page.windowHandle()->title(), QStringLiteral("Tallyleaf - budget.txt"));

        // Two key presses must make two undo steps: "7" becomes "7+", then "7+1". The first undo
        // below leaves "7+", still modified, and the second reaches the saved "7".
        page.onKeyPress(QStringLiteral("+"));
        page.onKeyPress(QStringLiteral("1"));
        QVERIFY(page.isWindowModified());
        QCOMPARE(page.windowHandle()->title(), QStringLiteral("Tallyleaf - budget.txt*"));
        // Undoing back to the saved text clears the marker; redo sets it again.
        page.editor()->undo();
        QVERIFY(page.isWindowModified());
        page.editor()->undo();
        QCOMPARE(page.text(), QStringLiteral("7"));
        QVERIFY(!page.isWindowModified());
        page.editor()->redo();
        QVERIFY(page.isWindowModified());

        // The redo left "7+", so this save moves the unmodified state from "7" to "7+". The next
        // undo returns to "7", which was clean before and now counts as a change.
        QVERIFY(page.saveNote());
        QVERIFY(!page.isWindowModified());
        QCOMPARE(fileBytes(path), QByteArray("7+"));
        // Undo past the saved text is a change too.
        page.editor()->undo();
        QVERIFY(page.isWindowModified());

        page.newNote();
        QVERIFY(!page.isWindowModified());
        QCOMPARE(page.windowHandle()->title(), QStringLiteral("Tallyleaf"));
        page.insert(QStringLiteral("2"));
        QVERIFY(page.isWindowModified());

        m_fixture.storage->openAnswers.push_back(path);
        QVERIFY(page.openNote());
        QVERIFY(!page.isWindowModified());
        QCOMPARE(page.windowHandle()->title(), QStringLiteral("Tallyleaf - budget.txt"));
        // The in-page title never shows the marker.
        page.insert(QStringLiteral("3"));
        QVERIFY(page.isWindowModified());
        QCOMPARE(page.titleLabel()->text(), QStringLiteral("Tallyleaf - budget.txt"));
    }

    void failedStepsLeaveTheMarker()
    {
        TallyleafPage &page = *m_fixture.page;
        page.insert(QStringLiteral("5"));
        QVERIFY(page.isWindowModified());

        // The expected warning has to be registered before the call that logs it. It is also a
        // check, because the test fails if no such message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^tallyleaf: cannot save ")));
        m_fixture.storage->failWritesWith = QStringLiteral("No space left on device");
        m_fixture.storage->saveAnswers.push_back(m_fixture.dir->filePath(QStringLiteral("full.txt")));
        QVERIFY(!page.saveAsNote());
        QVERIFY(page.isWindowModified());

        const QString invalid = m_fixture.dir->filePath(QStringLiteral("invalid.txt"));
        // Neither byte can occur in UTF-8 text.
        QVERIFY(putFile(invalid, "\xff\xfe"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^tallyleaf: cannot open ")));
        m_fixture.storage->openAnswers.push_back(invalid);
        QVERIFY(!page.openNote());
        QVERIFY(page.isWindowModified());
        // The failed open must leave the old text in place as well as the marker.
        QCOMPARE(page.text(), QStringLiteral("5"));
    }

    void windowHasTheApplicationIcon()
    {
        const QIcon icon = m_fixture.page->windowIcon();
        QVERIFY(!icon.isNull());
        QList<QSize> sizes = icon.availableSizes();
        // The sizes are sorted so that the comparison doesn't depend on the order the icon reports
        // them in. Width alone is enough for square sizes.
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        const QList<QSize> expected{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
        QCOMPARE(sizes, expected);
        // Every size is a real rendering, not an empty image.
        for (const QSize size : expected) {
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            QVERIFY2(image.pixelColor(size.width() / 2, size.height() / 2).alpha() > 0, qPrintable(QString::number(size.width())));
        }
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.tallyleaf.Tallyleaf"));
    }

    void longNoticeWrapsWithinTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        const QString deep = QStringLiteral("/home/someone/Documents/household/budget-planning/2026/quarterly-"
                                            "estimates/second-half/with-a-rather-long-folder-name/note.txt");
        QTest::newRow("long path") << QStringLiteral("Saved as ") + deep;
        // A run of 160 letters has no word boundary, so it has to be broken inside the name.
        QTest::newRow("one long name") << QStringLiteral("Saved as /") + QString(160, u'x') + QStringLiteral(".txt");
        QTest::newRow("short") << QStringLiteral("Saved");
    }
    void longNoticeWrapsWithinTheWindow()
    {
        QFETCH(QString, text);
        TallyleafPage &page = *m_fixture.page;
        page.showNotice(text);
        QLabel *notice = page.noticeLabel();
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), text);
        QVERIFY(notice->wordWrap());
        // geometry() is in the parent's coordinates, so this check relies on the notice being a
        // direct child of the page.
        QVERIFY2(page.rect().contains(notice->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(notice->x()).arg(notice->y()).arg(notice->width()).arg(notice->height())));

        // The text laid out at the notice's inner width, breaking anywhere it
        // must, fits the notice's height.
        const QRect inner = notice->contentsRect();
        const QFontMetrics metrics(notice->font());
        // The huge height leaves the width as the only limit, so the result's height is what the
        // wrapped text needs.
        const QRect needed = metrics.boundingRect(QRect(0, 0, inner.width(), 100000),
                                                  Qt::AlignCenter | Qt::TextWrapAnywhere, text);
        QVERIFY2(needed.height() <= inner.height() + 1, qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(inner.height())));
        const bool wide = metrics.horizontalAdvance(text) > page.width();
        // Works both ways: text wider than the page needs room for two lines, and "Saved" must get
        // less. A new row should avoid text that is narrower than the page but wider than the
        // notice, which wraps without counting as wide.
        QCOMPARE(inner.height() >= 2 * metrics.height(), wide);

        // Text is drawn on the notice's last line, not only on the first.
        const QImage shot = notice->grab().toImage();
        // This pixel stands for the plain fill, so no text or border may reach it.
        const QColor background = shot.pixelColor(2, notice->height() / 2);
        bool inkOnLastLine = false;
        // Covers the last line less one pixel row at each end: with inner rows 0 to 39 and a line
        // height of 17, y runs from 24 to 38.
        for (int y = inner.bottom() - metrics.height() + 2; y < inner.bottom() && !inkOnLastLine; ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                if (shot.pixelColor(x, y) != background) {
                    inkOnLastLine = true;
                    break;
                }
            }
        }
        QVERIFY(inkOnLastLine);

        // A narrower window wraps the notice again.
        page.resize(300, WindowSize.height());
        // No events are processed after the resize, so the page must place the notice again during
        // the resize itself.
        QVERIFY(page.rect().contains(notice->geometry()));
        page.resize(WindowSize);
    }

private:
    ScriptedPage m_fixture;
};

// Creates the application object before any slot runs, which initTestCase needs for qApp.
QTEST_MAIN(WindowCaptionTest)
#include "window_caption_test.moc"
