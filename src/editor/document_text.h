#pragma once

#include <QString>

#include <string_view>
#include <vector>

class QTextDocument;

namespace tallyleaf::documenttext {

// QTextDocument turns a carriage return, a paragraph separator and its own
// frame markers into block breaks, which would lose them from a note. They are
// kept in the document as stand-ins instead: unassigned code points that the
// text engine draws as nothing. One code unit stands for one code unit, so a
// position in the document is the same position in the note.
inline constexpr char16_t CarriageReturnStandIn = 0xFFF0;
inline constexpr char16_t ParagraphSeparatorStandIn = 0xFFF1;
inline constexpr char16_t BeginFrameStandIn = 0xFFF2;
inline constexpr char16_t EndFrameStandIn = 0xFFF3;

/// Note text → text for QTextCursor::insertText or setPlainText.
QString toDocument(QString noteText);

/// The note held by `document`: lines joined by line feeds, stand-ins back to
/// the characters they stand for.
QString noteText(const QTextDocument &document);

/// The note's lines straight from the document's raw text `raw` (which the
/// caller keeps alive): one view per block, with stand-ins mapped back in
/// place. Cheaper than noteText() followed by a split, so the results can be
/// brought up to date after every keystroke in a long note.
std::vector<std::u16string_view> noteLines(QString &raw);

/// The character a document character stands for in the note.
inline QChar noteChar(QChar c)
{
    switch (c.unicode()) {
    case CarriageReturnStandIn: return QChar(u'\r');
    case ParagraphSeparatorStandIn: return QChar(QChar::ParagraphSeparator);
    case BeginFrameStandIn: return QChar(u'\xFDD0');
    case EndFrameStandIn: return QChar(u'\xFDD1');
    default: return c;
    }
}

} // namespace tallyleaf::documenttext
