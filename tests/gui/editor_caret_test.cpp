// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's caret shows and blinks in both modes: at start, after any
// number of switches of edit mode, and after clicks into the text.

#include <QStyleHints>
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

private:
    std::unique_ptr<TallyleafPage> m_page;
};

QTEST_MAIN(EditorCaretTest)
#include "editor_caret_test.moc"
