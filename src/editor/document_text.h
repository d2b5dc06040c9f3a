// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <bitset>
#include <optional>

class QTextDocument;

namespace tallyleaf::documenttext {

/// The note characters that QTextDocument turns into block or frame breaks: a
/// carriage return, the paragraph separator and its two frame markers.
inline constexpr char16_t BreakingChars[] = {u'\r', u'\x2029', u'\xFDD0', u'\xFDD1'};

/// How one document holds its note. A breaking character cannot sit in the
/// document as itself, so the document holds a stand-in for it: a code unit
/// that appears nowhere else in the document's lifetime, neither in its text
/// nor in its undo history. When text that contains a stand-in's own code
/// unit comes in, that code unit gets a stand-in of its own; a stand-in once
/// given is never changed, so undo and redo keep their meaning. One code
/// unit stands for one code unit, so a position in the document is the same
/// position in the note.
class StandIns {
public:
    StandIns();

    /// The note code unit that the document code unit `c` stands for.
    char16_t noteChar(char16_t c) const
    {
        if (c < m_lowestStandIn || !m_isStandIn.test(c))
            return c;
        return m_noteFor.value(c);
    }

    /// Turns document text into note text in place. The document's block
    /// breaks are left alone.
    void toNote(char16_t *begin, char16_t *end) const;
    void toNote(QString &text) const;

    /// Whether any document code unit stands for another one.
    bool any() const { return !m_noteFor.isEmpty(); }

    /// Forgets every stand-in and the document's history: a new note whose
    /// text is `noteText`.
    void reset(QStringView noteText);

    /// Note text → text for QTextCursor::insertText. Gives a stand-in to every
    /// character of `noteText` that needs one and has none yet. No value when
    /// no code unit is left to be one: the document has held every other
    /// code unit.
    std::optional<QString> toDocument(QString noteText);

private:
    std::optional<char16_t> nextFreeCodeUnit();

    std::bitset<0x10000> m_used;      // document code units ever held
    std::bitset<0x10000> m_isStandIn; // document code units that stand for another
    std::bitset<0x10000> m_needs;     // note code units held as a stand-in
    QHash<char16_t, char16_t> m_noteFor;     // stand-in → note code unit
    QHash<char16_t, char16_t> m_standInFor;  // note code unit → stand-in
    char16_t m_lowestStandIn = 0xFFFF;
    qsizetype m_nextCandidate = 0;
};

/// The stand-ins of `document` (none until text has gone in through
/// startNote or toDocument). Read it once for many lines.
const StandIns &standIns(const QTextDocument &document);

/// Starts the note of `document` afresh and returns the document text for
/// `noteText`, to be set with setPlainText. Every code point survives unless
/// the note holds every code unit the document could hold; see canHold.
QString startNote(QTextDocument &document, const QString &noteText);

/// Whether a note of `noteText` can be held in a document character for
/// character: false only when it uses so many different code units that
/// too few are left over as stand-ins.
bool canHold(QStringView noteText);

/// Note text → text to insert into `document`; see StandIns::toDocument.
std::optional<QString> toDocument(QTextDocument &document, QString noteText);

/// The note held by `document`: lines joined by line feeds, stand-ins back to
/// the characters they stand for.
QString noteText(const QTextDocument &document);

/// The note characters of document text `text` (one block's text, or any
/// part of the document's raw text, whose paragraph separators become line
/// feeds).
QString noteText(const StandIns &standIns, QStringView text);

} // namespace tallyleaf::documenttext
