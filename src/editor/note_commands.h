#pragma once

#include <QString>
#include <QStringView>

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

/// The text of the line that holds the base offset (no position: line 1).
QStringView activeLineText(QStringView text, NoteSelection selection);

/// True for a text that is empty once white space is trimmed from both ends.
bool isBlank(QStringView text);

} // namespace commands
} // namespace tallyleaf
