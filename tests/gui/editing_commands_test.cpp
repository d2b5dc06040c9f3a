// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands, the key chords and edit mode, driven through the
// page as the keypad and the keyboard drive them.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "keypad/calc_keypad.h"
#include "keypad/key_table.h"

using tallyleaf::TallyleafPage;
namespace keys = tallyleaf::keys;

namespace {

// The commands the tables run.
enum class Command { Backspace, Left, Right, WordLeft, WordRight, Clear, Evaluate, Newline, Key };

// One step of a table: a command, and for Command::Key the key's label.
struct Step {
    // Only Command::Key reads `label`; for the other commands run() leaves it empty and runStep()
    // ignores it.
    Command command;
    QString label;
};

Step run(Command command)
{
    return {command, QString()};
}

// A view accepts both u"7" literals and the constants in `keys`; toString() copies the characters,
// so the step owns its label.
Step press(QStringView label)
{
    return {Command::Key, label.toString()};
}

void runStep(TallyleafPage &page, const Step &step)
{
    // The switch has no default, so a compiler can warn when a new Command is not handled. Cursor
    // moves take a direction, -1 for left and 1 for right, and a key goes through onKeyPress() by
    // its label.
    switch (step.command) {
    case Command::Backspace: page.backspace(); break;
    case Command::Left: page.moveCursor(-1); break;
    case Command::Right: page.moveCursor(1); break;
    case Command::WordLeft: page.moveCursorWord(-1); break;
    case Command::WordRight: page.moveCursorWord(1); break;
    case Command::Clear: page.clearLineOrAll(); break;
    case Command::Evaluate: page.evaluateAndAppend(); break;
    case Command::Newline: page.newline(); break;
    case Command::Key: page.onKeyPress(step.label); break;
    }
}

// `base` becomes the anchor and `extent` the caret. So 2 and 4 select forwards, 4 and 2 select the
// same characters backwards, and equal values just place the caret.
void setSelection(TallyleafPage &page, int base, int extent)
{
    QTextCursor c(page.editor()->document());
    // setPosition() without a mode moves the anchor along; the second call keeps the anchor and so
    // spans the selection.
    c.setPosition(base);
    c.setPosition(extent, QTextCursor::KeepAnchor);
    // The cursor is a separate object, and the editor takes over the selection only through this
    // call.
    page.editor()->setTextCursor(c);
}

} // namespace

// This lets QTest keep a Step in a data column. The macro has to stand at global scope, after the
// type is complete.
Q_DECLARE_METATYPE(Step)

class EditingCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TallyleafPage> m_page;

    // Valid only between init() and cleanup(), while m_page holds a page.
    TallyleafPage &page() { return *m_page; }

private slots:
    void init()
    {
        m_page = tallyleaf::testing::showPage({480, 820});
        // When a check in init() fails, QTest skips the test function, so no test dereferences a
        // null page.
        QVERIFY(m_page);
        m_page->activateWindow();
        // The editor starts with the focus, which later checks expect to find still there after
        // clicks on the keypad and the edit mode button.
        m_page->editor()->setFocus();
    }
    // Destroying the page after each row keeps text, undo history and edit mode from reaching the
    // next one.
    void cleanup() { m_page.reset(); }

    // Each row gives the text, the selection, one step, and the text and caret expected after it.
    // Positions count UTF-16 units, and a line feed counts as one.
    void commandTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("extent");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedCursor");

        QTest::newRow("key 7 in an empty note") << "" << 0 << 0 << press(u"7") << "7" << 1;
        QTest::newRow("backspace in an empty note") << "" << 0 << 0 << run(Command::Backspace) << "" << 0;
        QTest::newRow("left in an empty note") << "" << 0 << 0 << run(Command::Left) << "" << 0;
        // Positions 2 to 4 hold "34"; the 9 takes their place and the caret lands behind it, at 3.
        QTest::newRow("key replaces a selection") << "12345" << 2 << 4 << press(u"9") << "1295" << 3;
        QTest::newRow("backspace deletes a selection") << "12345" << 2 << 4 << run(Command::Backspace) << "125" << 2;
        // The move is counted from the base and not from the caret or the selection's end: 2
        // becomes 3. In the reversed row below, the base is 4 and the result 5.
        QTest::newRow("right moves from the base") << "12345" << 2 << 4 << run(Command::Right) << "12345" << 3;
        QTest::newRow("right from a reversed selection") << "12345" << 4 << 2 << run(Command::Right) << "12345" << 5;
        // The base is already at 0 and cannot go lower, but the selection is still dropped.
        QTest::newRow("left at 0 collapses") << "12345" << 0 << 3 << run(Command::Left) << "12345" << 0;
        QTest::newRow("right at the end") << "12345" << 5 << 5 << run(Command::Right) << "12345" << 5;
        QTest::newRow("backspace joins lines") << "1+1\n2" << 4 << 4 << run(Command::Backspace) << "1+12" << 3;
        // The emoji takes two units, at 1 and 2. Backspace removes one unit and not the whole
        // character, so the first half stays behind and the caret is at 2.
        QTest::newRow("backspace steps through a surrogate pair")
            << QStringLiteral("1\U0001F600") << 3 << 3 << run(Command::Backspace) << QStringLiteral("1\xD83D") << 2;
        // A word move to the left first skips characters that belong to no word and then the word
        // itself, so it stops at word starts. From 15 it passes "qty" and stops at 12.
        QTest::newRow("word left from the end") << "rate = 12.5*qty" << 15 << 15 << run(Command::WordLeft) << "rate = 12.5*qty" << 12;
        // The point separates words: from 10 the move skips the point and then "12", and stops at
        // 7.
        QTest::newRow("word left across the point") << "rate = 12.5*qty" << 10 << 10 << run(Command::WordLeft) << "rate = 12.5*qty" << 7;
        QTest::newRow("word left to the start") << "rate = 12.5*qty" << 7 << 7 << run(Command::WordLeft) << "rate = 12.5*qty" << 0;
        // Moves to the right stop at word ends: 4 after "rate", then 9 after "12", then 11 after
        // the "5" behind the point.
        QTest::newRow("word right from 0") << "rate = 12.5*qty" << 0 << 0 << run(Command::WordRight) << "rate = 12.5*qty" << 4;
        QTest::newRow("word right to the point") << "rate = 12.5*qty" << 4 << 4 << run(Command::WordRight) << "rate = 12.5*qty" << 9;
        QTest::newRow("word right past the point") << "rate = 12.5*qty" << 9 << 9 << run(Command::WordRight) << "rate = 12.5*qty" << 11;
        // A line feed is skipped like any other separator, so word moves cross lines.
        QTest::newRow("word left across a line feed") << "ab\ncd" << 3 << 3 << run(Command::WordLeft) << "ab\ncd" << 0;
        QTest::newRow("word right across a line feed") << "ab\ncd" << 2 << 2 << run(Command::WordRight) << "ab\ncd" << 5;
        // The caret is in the second line, which starts at 4. Only that line's content goes; the
        // line feed before it stays.
        QTest::newRow("clear a line with content") << "1+1\n2*3" << 5 << 5 << run(Command::Clear) << "1+1\n" << 4;
        QTest::newRow("clear on a blank line empties the note") << "1+1\n" << 4 << 4 << run(Command::Clear) << "" << 0;
        // With nothing but blanks in the note, clearing empties only the current line: the two
        // spaces go, both line feeds stay, and the caret moves to the line's start at 1.
        QTest::newRow("clear in a blank note keeps line feeds") << "\n  \n" << 2 << 2 << run(Command::Clear) << "\n\n" << 1;
        // Position 5 starts a line that holds only a carriage return. It counts as blank, and
        // since other lines have content, the whole note is emptied.
        QTest::newRow("a lone carriage return is blank") << "1+1\r\n\r\n5" << 5 << 5 << run(Command::Clear) << "" << 0;
        QTest::newRow("evaluate at the end of the line") << "2+3" << 3 << 3 << run(Command::Evaluate) << "2+3\n5" << 5;
        // The whole line is evaluated, but the result goes in at the caret: 12+34 is 46, so "12+3"
        // is followed by a line feed, "46" and the leftover "4", with the caret at 7.
        QTest::newRow("evaluate inside the line") << "12+34" << 4 << 4 << run(Command::Evaluate) << "12+3\n464" << 7;
        QTest::newRow("evaluate an assignment") << "x = 4*5" << 7 << 7 << run(Command::Evaluate) << "x = 4*5\n20" << 10;
        // A line without a value gets neither a result nor a line feed.
        QTest::newRow("evaluate a failing line") << "2+" << 2 << 2 << run(Command::Evaluate) << "2+" << 2;
        QTest::newRow("evaluate a comment") << "// 2+2" << 6 << 6 << run(Command::Evaluate) << "// 2+2" << 6;
        // The line is evaluated alone, so the x assigned above is unknown to it and nothing is
        // added.
        QTest::newRow("evaluate sees no other line") << "x = 2\nx*3" << 9 << 9 << run(Command::Evaluate) << "x = 2\nx*3" << 9;
        // The line is evaluated before the selection is replaced: 2*4 gives 8, and then the line
        // feed and the 8 take the place of "*4".
        QTest::newRow("evaluate replaces a selection") << "2*4" << 1 << 3 << run(Command::Evaluate) << "2\n8" << 3;
        QTest::newRow("key mod") << "7" << 1 << 1 << press(u"mod") << "7mod" << 4;
        QTest::newRow("key sin(") << "" << 0 << 0 << press(u"sin(") << "sin(" << 4;
        QTest::newRow("key return") << "12" << 1 << 1 << press(keys::Return) << "1\n2" << 2;
        QTest::newRow("key C") << "5+5" << 1 << 1 << press(keys::Clear) << "" << 0;
        QTest::newRow("key backspace") << "5+5" << 3 << 3 << press(keys::Backspace) << "5+" << 2;
        QTest::newRow("key left") << "5+5" << 3 << 3 << press(keys::Left) << "5+5" << 2;
        QTest::newRow("key right") << "5+5" << 1 << 1 << press(keys::Right) << "5+5" << 2;
        QTest::newRow("key = evaluates") << "6*7" << 3 << 3 << press(keys::Evaluate) << "6*7\n42" << 6;
    }

    void commandTable()
    {
        QFETCH(QString, text);
        QFETCH(int, base);
        QFETCH(int, extent);
        QFETCH(Step, step);
        QFETCH(QString, expectedText);
        QFETCH(int, expectedCursor);

        // The text goes in first, because the positions set next refer to it.
        page().setTextAndCursor(text, 0);
        setSelection(page(), base, extent);
        runStep(page(), step);
        QCOMPARE(page().text(), expectedText);
        const QTextCursor c = page().editor()->textCursor();
        QCOMPARE(c.position(), expectedCursor);
        // In this table each command ends with a bare caret, including those that began with a
        // selection.
        QVERIFY(!c.hasSelection());
    }

    // Word moves from the end of the note walk every stop and then stop.
    void wordMovesWalkThroughANote()
    {
        page().setTextAndCursor(QStringLiteral("rate = 12.5*qty"), 15);
        QList<int> stops;
        // There are four stops, 12, 10, 7 and 0; the fifth move shows that the caret stays at 0.
        for (int i = 0; i < 5; ++i) {
            page().moveCursorWord(-1);
            stops << page().editor()->textCursor().position();
        }
        QCOMPARE(stops, (QList<int> {12, 10, 7, 0, 0}));
    }

    // Commands that find nothing to do leave the selection as it was.
    void doNothingCommandsKeepTheSelection_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("extent");
        QTest::newRow("backspace at 0") << run(Command::Backspace) << 0 << 0;
        // Word moves too are counted from the base. It is 0 here, so there is nothing to the left
        // although the caret is at 2. Unlike a plain Left at 0, the word move then keeps the
        // selection.
        QTest::newRow("word left at 0 with a selection") << run(Command::WordLeft) << 0 << 2;
        QTest::newRow("word right at the end") << run(Command::WordRight) << 5 << 3;
        // "2+abc" has no value because abc is not defined, so the selected text must not be
        // removed to make room for a result.
        QTest::newRow("evaluate without a value") << run(Command::Evaluate) << 5 << 1;
    }
    void doNothingCommandsKeepTheSelection()
    {
        QFETCH(Step, step);
        QFETCH(int, base);
        QFETCH(int, extent);
        page().setTextAndCursor(QStringLiteral("2+abc"), 0);
        setSelection(page(), base, extent);
        runStep(page(), step);
        QCOMPARE(page().text(), QStringLiteral("2+abc"));
        // Anchor and caret are compared separately, so a selection that was turned round would be
        // noticed.
        QCOMPARE(page().editor()->textCursor().anchor(), base);
        QCOMPARE(page().editor()->textCursor().position(), extent);
    }

    void chords_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedCursor");
        const int ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
        // The note is "1+1" with the cursor at 1.
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << ctrl << "1\n2+1" << 3;
        QTest::newRow("Meta+Enter") << int(Qt::Key_Return) << meta << "1\n2+1" << 3;
        // Chords match their modifiers exactly: one more modifier makes it another chord, which
        // leaves the note alone.
        QTest::newRow("Ctrl+Shift+Enter") << int(Qt::Key_Return) << (ctrl | shift) << "1+1" << 1;
        QTest::newRow("Ctrl+Alt+Enter") << int(Qt::Key_Return) << (ctrl | alt) << "1+1" << 1;
        // The Enter of the numeric keypad has its own key code and carries the keypad modifier, so
        // it is not taken for Ctrl+Enter.
        QTest::newRow("Ctrl+keypad Enter") << int(Qt::Key_Enter) << (ctrl | int(Qt::KeypadModifier)) << "1+1" << 1;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << "" << 0;
        QTest::newRow("Shift+Esc") << int(Qt::Key_Escape) << shift << "1+1" << 1;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << alt << "1+1" << 0;
        // From 1 the move skips the plus sign and passes the second "1", ending at 3.
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << alt << "1+1" << 3;
    }
    void chords()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expectedText);
        QFETCH(int, expectedCursor);
        page().setTextAndCursor(QStringLiteral("1+1"), 1);
        QTest::keyClick(page().editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(page().text(), expectedText);
        QCOMPARE(page().editor()->textCursor().position(), expectedCursor);
    }

    void heldEscClearsTheLineThenTheNote()
    {
        page().setTextAndCursor(QStringLiteral("1+1\n2*3"), 7);
        // The key is pressed and not released. This first press clears "2*3" and leaves the caret
        // on a blank line, which is why the repeat then empties the note.
        QTest::keyPress(page().editor(), Qt::Key_Escape);
        QCOMPARE(page().text(), QStringLiteral("1+1\n"));
        // The event is built by hand to set its last argument, the auto-repeat flag. sendEvent()
        // delivers it at once and does not take ownership, so it may live on the stack.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(page().editor(), &repeat);
        QCOMPARE(page().text(), QString());
        QTest::keyRelease(page().editor(), Qt::Key_Escape);
    }

    void chordIsConsumedWhenItDoesNothing()
    {
        // Edit mode must be on here: with it off the editor refuses typing anyway, and a chord
        // that slipped through would go unnoticed.
        page().toggleEditMode();
        page().setTextAndCursor(QStringLiteral("ab"), 0);
        // With edit mode on, an Alt+Left that reached the editor would still
        // do nothing visible; a consumed one must not move or type either.
        QTest::keyClick(page().editor(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(page().text(), QStringLiteral("ab"));
        QCOMPARE(page().editor()->textCursor().position(), 0);
        // Ctrl+Enter on a failing line adds nothing, not even a line feed.
        page().setTextAndCursor(QStringLiteral("2+"), 2);
        QTest::keyClick(page().editor(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(page().text(), QStringLiteral("2+"));
    }

    void editModeOffRefusesTyping()
    {
        QVERIFY(!page().editMode());
        page().setTextAndCursor(QStringLiteral("2+3"), 3);
        QTest::keyClicks(page().editor(), QStringLiteral("abc"));
        QTest::keyClick(page().editor(), Qt::Key_Backspace);
        QTest::keyClick(page().editor(), Qt::Key_Return);
        QCOMPARE(page().text(), QStringLiteral("2+3"));
        // The caret still moves with the arrow keys and the chords still work.
        QTest::keyClick(page().editor(), Qt::Key_Left);
        QCOMPARE(page().editor()->textCursor().position(), 2);
        // The caret has to return to the end first. Evaluated at 2, the result would split the
        // line and give "2+\n53".
        QTest::keyClick(page().editor(), Qt::Key_End);
        QTest::keyClick(page().editor(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(page().text(), QStringLiteral("2+3\n5"));
        // After the evaluation the caret stands behind the 5, so Esc clears the result's line and
        // leaves the expression above.
        QTest::keyClick(page().editor(), Qt::Key_Escape);
        QCOMPARE(page().text(), QStringLiteral("2+3\n"));
    }

    void editModeOnAcceptsTyping()
    {
        page().editModeButton()->click();
        QVERIFY(page().editMode());
        // Typing can go on straight after the click, because the button does not take the focus
        // from the editor.
        QVERIFY(page().editor()->hasFocus());
        QTest::keyClicks(page().editor(), QStringLiteral("6*7"));
        QTest::keyClick(page().editor(), Qt::Key_Return);
        // By default the editor would insert a line separator inside the same block for
        // Shift+Enter. The note needs a real new line, which the block count of 3 below confirms.
        QTest::keyClick(page().editor(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(page().editor(), QStringLiteral("1"));
        QCOMPARE(page().text(), QStringLiteral("6*7\n\n1"));
        QCOMPARE(page().editor()->document()->blockCount(), 3);
        page().editModeButton()->click();
        QVERIFY(!page().editMode());
        QVERIFY(page().editor()->hasFocus());
        QTest::keyClicks(page().editor(), QStringLiteral("9"));
        QCOMPARE(page().text(), QStringLiteral("6*7\n\n1"));
    }

    void editModeButtonShowsTheMode()
    {
        QToolButton *button = page().editModeButton();
        QCOMPARE(button->toolTip(), QStringLiteral("Edit mode off (calculator keyboard only)"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // Icons have no comparison of their own, so both states are rendered at the same size and
        // compared as images.
        const QImage off = button->icon().pixmap(24).toImage();
        button->click();
        QCOMPARE(button->toolTip(), QStringLiteral("Edit mode on (mobile keyboard enabled)"));
        QVERIFY(button->icon().pixmap(24).toImage() != off);
    }

    void keypadDrivesTheNoteAndUndoRestoresIt()
    {
        tallyleaf::CalcKeypad *keypad = page().keypad();
        // The clicks go to the real key widgets, so the whole way from a button to the note is
        // covered, not just the page's methods.
        const auto click = [&](int p, int row, int column) {
            QTest::mouseClick(keypad->key(p, row, column), Qt::LeftButton);
        };
        click(0, 1, 0); // 7
        click(0, 1, 3); // *
        click(0, 3, 2); // 3
        QCOMPARE(page().text(), QStringLiteral("7*3"));
        // Mouse clicks on the keys must leave the focus in the editor.
        QVERIFY(page().editor()->hasFocus());
        click(0, 4, 4); // =
        QCOMPARE(page().text(), QStringLiteral("7*3\n21"));
        // Each keypad command is one step of the editor's undo, also while
        // the editor refuses typing.
        QTest::keyClick(page().editor(), Qt::Key_Z, Qt::ControlModifier);
        // One undo takes back the line feed and the 21 together, so the result was inserted as a
        // single step.
        QCOMPARE(page().text(), QStringLiteral("7*3"));
        // The caret is in the only line of the note, so clearing that line leaves the note empty;
        // the undo below brings back all of "7*3" at once.
        click(0, 0, 0); // C
        QCOMPARE(page().text(), QString());
        QTest::keyClick(page().editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page().text(), QStringLiteral("7*3"));
    }
};

QTEST_MAIN(EditingCommandsTest)
#include "editing_commands_test.moc"
