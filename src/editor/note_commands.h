// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace tallyleaf {

/// The editor's selection in note positions (UTF-16 code units). Base is
/// where the selection began, extent where the caret is; -1 for both means
/// the editor carries no position yet.
struct NoteSelection {
    qsizetype base = -1;
    qsizetype extent = -1;
};

/// One change of the note: the code units from `from` up to `to` are replaced
/// by `replacement` and the cursor is collapsed at `cursor` (a position in the
/// changed text). A pure cursor move has from == to and no replacement.
struct NoteEdit {
    qsizetype from = 0;
    qsizetype to = 0;
    QString replacement;
    qsizetype cursor = 0;

    bool changesText() const { return from != to || !replacement.isEmpty(); }
    friend bool operator==(const NoteEdit &, const NoteEdit &) = default;
};

/// The editing commands behind the keypad and the key chords, as pure
/// functions of the note's text and selection. No value means the command
/// has nothing to do: no change, and no focus request either.
namespace commands {

// These three need only the note's length, not its text, so the most common
// keypad presses stay cheap in a long note.
NoteEdit insert(qsizetype length, NoteSelection selection, const QString &inserted);
std::optional<NoteEdit> backspace(qsizetype length, NoteSelection selection);
NoteEdit moveCursor(qsizetype length, NoteSelection selection, qsizetype delta);

std::optional<NoteEdit> moveCursorWord(QStringView text, NoteSelection selection, int direction);
NoteEdit clearLineOrAll(QStringView text, NoteSelection selection);
std::optional<NoteEdit> evaluateAndAppend(QStringView text, NoteSelection selection);

// The same three from only the parts of the note they need, so that a
// command on a long note reads a line or a word, not the whole text.

/// True for the code units that make up words for moveCursorWord.
inline bool isWordUnit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

/// moveCursorWord over a note of `length` code units that `at(i)` reads one
/// code unit at a time; only the code units the cursor passes are read.
template <typename CharAt>
std::optional<NoteEdit> moveCursorWord(qsizetype length, NoteSelection selection, int direction, CharAt at)
{
    const qsizetype p = selection.base < 0 ? length : std::min(selection.base, length);
    qsizetype i = p;
    if (direction < 0) {
        if (p == 0)
            return std::nullopt;
        --i;
        while (i > 0 && !isWordUnit(at(i)))
            --i;
        while (i > 0 && isWordUnit(at(i - 1)))
            --i;
    } else {
        if (p >= length)
            return std::nullopt;
        while (i < length && !isWordUnit(at(i)))
            ++i;
        while (i < length && isWordUnit(at(i)))
            ++i;
    }
    return NoteEdit {i, i, QString(), i};
}

/// clearLineOrAll from the active line alone: where it starts, its text,
/// the note's length, and whether the whole note is blank.
NoteEdit clearLineOrAll(qsizetype lineStart, QStringView lineText, qsizetype length, bool noteBlank);

/// evaluateAndAppend from the active line's text and the note's length.
std::optional<NoteEdit> evaluateAndAppend(QStringView activeLine, qsizetype length, NoteSelection selection);

/// The text of the line that holds the base offset (no position: line 1).
QStringView activeLineText(QStringView text, NoteSelection selection);

/// True for a text that is empty once white space is trimmed from both ends.
bool isBlank(QStringView text);

} // namespace commands
} // namespace tallyleaf
