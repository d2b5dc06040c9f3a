// SPDX-License-Identifier: GPL-3.0-or-later
// The note's editing commands of TallyleafPage: what the keypad's keys and
// the key chords do to the note and its cursor.

#include "app/tallyleaf_page.h"

#include <QLayout>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "editor/document_text.h"
#include "editor/line_columns.h"
#include "editor/note_commands.h"
#include "editor/note_editor.h"
#include "editor/note_results.h"
#include "keypad/key_table.h"

namespace tallyleaf {

std::pair<qsizetype, qsizetype> TallyleafPage::selection() const
{
    const QTextCursor c = m_editor->textCursor();
    return {c.anchor(), c.position()};
}

void TallyleafPage::applyEdit(const NoteEdit &edit)
{
    QTextCursor cursor = m_editor->textCursor();
    if (edit.changesText()) {
        // One edit of the document, one step of the editor's undo; the rest of
        // the note, its layout and the scroll position stay as they are.
        cursor.beginEditBlock();
        cursor.setPosition(int(edit.from));
        cursor.setPosition(int(edit.to), QTextCursor::KeepAnchor);
        if (const auto replacement = documenttext::toDocument(*m_editor->document(), edit.replacement))
            cursor.insertText(*replacement);
        cursor.endEditBlock();
    }
    placeCursor(edit.cursor);
}

void TallyleafPage::placeCursor(qsizetype position)
{
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(int(std::clamp<qsizetype>(position, 0, noteLength())));
    m_editor->setTextCursor(cursor);
    m_editor->setFocus(Qt::OtherFocusReason);
}

qsizetype TallyleafPage::noteLength() const
{
    // The document's characters are the note's code units plus one for the
    // end of the last block.
    return m_editor->document()->characterCount() - 1;
}

void TallyleafPage::onKeyPress(const QString &label)
{
    if (label == keys::Clear)
        clearLineOrAll();
    else if (label == keys::Backspace)
        backspace();
    else if (label == keys::Left)
        moveCursor(-1);
    else if (label == keys::Right)
        moveCursor(1);
    else if (label == keys::Return)
        newline();
    else if (label == keys::Evaluate)
        evaluateAndAppend();
    else
        insert(label);
}

void TallyleafPage::insert(const QString &inserted)
{
    const auto [base, extent] = selection();
    applyEdit(commands::insert(noteLength(), {base, extent}, inserted));
}

void TallyleafPage::newline()
{
    insert(QStringLiteral("\n"));
}

void TallyleafPage::backspace()
{
    const auto [base, extent] = selection();
    if (const auto edit = commands::backspace(noteLength(), {base, extent}))
        applyEdit(*edit);
}

void TallyleafPage::moveCursor(int delta)
{
    const auto [base, extent] = selection();
    applyEdit(commands::moveCursor(noteLength(), {base, extent}, delta));
}

void TallyleafPage::moveCursorWord(int direction)
{
    // The word commands read the note one code unit at a time from the
    // document, only as far as the cursor goes. Block ends read as paragraph
    // separators, which separate words as line feeds do.
    const QTextDocument *document = m_editor->document();
    const auto [base, extent] = selection();
    const auto at = [document](qsizetype i) { return document->characterAt(int(i)); };
    if (const auto edit = commands::moveCursorWord(noteLength(), {base, extent}, direction, at))
        applyEdit(*edit);
}

QTextBlock TallyleafPage::activeBlock() const
{
    const qsizetype base = selection().first;
    return m_editor->document()->findBlock(int(std::clamp<qsizetype>(base, 0, noteLength())));
}

bool TallyleafPage::noteIsBlank() const
{
    // Stops at the first line that holds something.
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        if (!commands::isBlank(noteLineText(block)))
            return false;
    }
    return true;
}

void TallyleafPage::clearLineOrAll()
{
    const QTextBlock block = activeBlock();
    const QString line = noteLineText(block);
    const bool noteBlank = commands::isBlank(line) && noteIsBlank();
    applyEdit(commands::clearLineOrAll(block.position(), line, noteLength(), noteBlank));
}

void TallyleafPage::evaluateAndAppend()
{
    const auto [base, extent] = selection();
    if (const auto edit = commands::evaluateAndAppend(activeLineText(), noteLength(), {base, extent}))
        applyEdit(*edit);
}

QString TallyleafPage::activeLineText() const
{
    return noteLineText(activeBlock());
}

bool TallyleafPage::copyActiveLineResult()
{
    if (m_resultsColumn->copyResult(m_editor->textCursor().blockNumber()))
        return true;
    showNotice(QStringLiteral("No result to copy"));
    return false;
}

void TallyleafPage::setTextAndCursor(const QString &newText, qsizetype offset)
{
    // A whole new note (New, Open): the old one's undo history goes with it.
    const QString held = documenttext::startNote(*m_editor->document(), newText);
    // A note with more lines may need a wider gutter, which narrows the
    // editor, and each change of the editor's width lays out every line of
    // the note again. Widening the gutter before the text goes in does that
    // for the shorter note; a shorter note narrows it once it is in.
    const int lineCount = int(held.count(u'\n')) + 1;
    if (lineCount > m_editor->blockCount()) {
        m_gutter->fitLines(lineCount);
        m_gutter->parentWidget()->layout()->activate();
    }
    m_editor->setPlainText(held);
    placeCursor(std::clamp<qsizetype>(offset, 0, newText.size()));
}

} // namespace tallyleaf
