// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's caret shows and blinks in both modes: at start, after any
// number of switches of edit mode, and after clicks into the text.

#include <QScrollBar>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QTest>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "style/theme.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;

namespace {

constexpr QSize WindowSize(420, 640);
constexpr int SampleMillis = 40;
// What a desktop's caption and borders take from a window's height.
constexpr int TitledFrameHeight = 34;

// How often, over one and a half blink periods, the caret was drawn and how
// often it was not.
struct Blinking {
    int drawn = 0;
    int hidden = 0;
};

// The caret is drawn when one column of its rectangle is dark from top to
// bottom; no glyph of the note's font fills a whole line's height.
bool caretDrawn(const NoteEditor &editor)
{
    const QRect caret = editor.cursorRect() & editor.viewport()->rect();
    if (caret.isEmpty())
        return false;
    const QImage shot = editor.viewport()->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    for (int x = caret.left(); x <= caret.right(); ++x) {
        int dark = 0;
        for (int y = caret.top(); y <= caret.bottom(); ++y) {
            if (QColor(shot.pixel(int(x * scale), int(y * scale))).lightness() < 100)
                ++dark;
        }
        if (dark >= caret.height() * 9 / 10)
            return true;
    }
    return false;
}

Blinking sampleCaret(const NoteEditor &editor)
{
    Blinking seen;
    const int period = QGuiApplication::styleHints()->cursorFlashTime();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < period * 3 / 2) {
        (caretDrawn(editor) ? seen.drawn : seen.hidden)++;
        QTest::qWait(SampleMillis);
    }
    return seen;
}

} // namespace

class EditorCaretTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyAppTheme(*qApp);
        QVERIFY(QGuiApplication::styleHints()->cursorFlashTime() >= 2 * SampleMillis);
    }

    void init()
    {
        m_page = showPage(WindowSize);
        QVERIFY(m_page);
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        // Two lines; the caret waits on the empty second one, where no
        // glyph shares its rectangle.
        m_page->setTextAndCursor(QStringLiteral("12+30\n"), 6);
    }
    void cleanup() { m_page.reset(); }

    void caretShowsAndBlinks_data()
    {
        QTest::addColumn<int>("toggles");
        QTest::addColumn<bool>("click");
        for (const int toggles : {0, 1, 2, 3, 4, 7}) {
            QTest::addRow("%d switches", toggles) << toggles << false;
            QTest::addRow("%d switches, then a click", toggles) << toggles << true;
        }
    }
    void caretShowsAndBlinks()
    {
        QFETCH(int, toggles);
        QFETCH(bool, click);
        NoteEditor *editor = m_page->editor();
        for (int i = 0; i < toggles; ++i)
            QTest::mouseClick(m_page->editModeButton(), Qt::LeftButton);
        QCOMPARE(m_page->editMode(), toggles % 2 == 1);
        QCOMPARE(editor->typingAllowed(), toggles % 2 == 1);
        if (click) {
            // Below the text: the caret goes to the end of the last line.
            m_page->setTextAndCursor(QStringLiteral("12+30\n"), 0);
            const QPoint below(editor->viewport()->width() / 2, editor->viewport()->height() - 10);
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, below);
            QCOMPARE(editor->textCursor().position(), 6);
        }
        QVERIFY(editor->hasFocus());
        const Blinking seen = sampleCaret(*editor);
        QVERIFY2(seen.drawn > 0, "the caret is never drawn");
        QVERIFY2(seen.hidden > 0, "the caret does not blink");
    }

    void caretMovesWithTheArrowKeysWhileReadOnly()
    {
        NoteEditor *editor = m_page->editor();
        QVERIFY(!editor->typingAllowed());
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(editor->textCursor().position(), 0);
        QTest::keyClick(editor, Qt::Key_End);
        QCOMPARE(editor->textCursor().position(), 5);
        QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("0"));
        // Typing is still refused.
        QTest::keyClicks(editor, QStringLiteral("9"));
        QCOMPARE(m_page->text(), QStringLiteral("12+30\n"));
        QVERIFY(editor->isReadOnly());
    }

    void noCaretWithoutFocus()
    {
        NoteEditor *editor = m_page->editor();
        auto other = std::make_unique<QWidget>();
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
        QTRY_VERIFY(!editor->hasFocus());
        QCOMPARE(sampleCaret(*editor).drawn, 0);
    }

    // A note opened at start, before the window has its size, shows the
    // caret's line, at the note's end, whole once the window is placed.
    void openedNoteShowsTheCaretsLineWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QString lines;
        for (int i = 1; i <= 19; ++i)
            lines += i == 9 ? QStringLiteral("a line long enough to wrap in the editor: %1 * 2 + 1 / 4 + 5\n").arg(i)
                            : QStringLiteral("item %1 = %1 * 12.5\n").arg(i);
        const QString endsInLineFeed = lines + QStringLiteral("2^10 mod 1000\n");
        const QString endsInText = lines + QStringLiteral("2^10 mod 1000");
        // The heights of the window inside its frame on screens 720, 768
        // and 800 high, and the program's own height.
        for (const int height : {560, 640, 672, 686, 700, 734, 766, 820}) {
            QTest::addRow("ends in a line feed, %d high", height) << endsInLineFeed << height;
            QTest::addRow("ends in text, %d high", height) << endsInText << height;
        }
    }
    void openedNoteShowsTheCaretsLineWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, height);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("budget.note"));
        QVERIFY(putFile(path, text.toUtf8()));
        // As the program starts: the file first, then the window's size,
        // and once the desktop has framed the window, its size less the
        // frame.
        TallyleafPage page;
        QVERIFY(page.openOrStartFile(path));
        page.resize(600, height + TitledFrameHeight);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resize(600, height);
        QTRY_COMPARE(page.height(), height);
        NoteEditor *editor = page.editor();
        QCOMPARE(editor->textCursor().position(), text.size());
        QVERIFY2(editor->firstVisibleBlock().blockNumber() > 0, "the note fits the window");
        QTRY_VERIFY2(editor->viewport()->rect().contains(editor->cursorRect()),
                     qPrintable(QStringLiteral("caret at %1,%2 %3x%4 in a view %5 high")
                                    .arg(editor->cursorRect().x())
                                    .arg(editor->cursorRect().y())
                                    .arg(editor->cursorRect().width())
                                    .arg(editor->cursorRect().height())
                                    .arg(editor->viewport()->height())));
    }

    // The view follows the caret only when the caret was in view: a note
    // scrolled away from it keeps its place when the window gets shorter.
    void scrolledAwayNoteKeepsItsPlace()
    {
        QString text;
        for (int i = 1; i <= 40; ++i)
            text += QStringLiteral("%1 * 2\n").arg(i);
        m_page->resize(600, 700);
        m_page->setTextAndCursor(text, text.size());
        NoteEditor *editor = m_page->editor();
        QTRY_VERIFY(editor->viewport()->rect().contains(editor->cursorRect()));
        editor->verticalScrollBar()->setValue(3);
        m_page->resize(600, 640);
        QTRY_COMPARE(m_page->height(), 640);
        QCOMPARE(editor->verticalScrollBar()->value(), 3);
        QCOMPARE(editor->textCursor().position(), text.size());
    }

private:
    std::unique_ptr<TallyleafPage> m_page;
};

QTEST_MAIN(EditorCaretTest)
#include "editor_caret_test.moc"
