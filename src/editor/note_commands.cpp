// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/note_commands.h"

#include "engine/calc_engine.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tallyleaf::commands {

namespace {

// A missing position (-1) reads as the end of the note.
qsizetype orEnd(qsizetype offset, qsizetype length)
{
    // Offsets past the end are cut back to it, so a selection older than the text cannot yield a
    // range outside the note.
    return offset < 0 ? length : std::min(offset, length);
}

struct Range {
    qsizetype start;
    qsizetype end;
};

Range selectionRange(qsizetype length, NoteSelection selection)
{
    const qsizetype a = orEnd(selection.base, length);
    const qsizetype b = orEnd(selection.extent, length);
    // A selection dragged backwards has its base after its extent; ordering the two gives callers
    // start <= end.
    return {std::min(a, b), std::max(a, b)};
}

// The line that holds position p: from just after the previous line feed to
// just before the next one.
Range lineAround(QStringView text, qsizetype p)
{
    // A position on a line feed belongs to the line which that feed ends: in "ab\ncd", 2 gives {0,
    // 2} and 3 gives {3, 5}.
    qsizetype s = p;
    while (s > 0 && text[s - 1] != u'\n')
        --s;
    qsizetype t = p;
    while (t < text.size() && text[t] != u'\n')
        ++t;
    return {s, t};
}

NoteEdit cursorAt(qsizetype position)
{
    return NoteEdit {position, position, QString(), position};
}

} // namespace

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

NoteEdit insert(qsizetype length, NoteSelection selection, const QString &inserted)
{
    const Range r = selectionRange(length, selection);
    return NoteEdit {r.start, r.end, inserted, r.start + inserted.size()};
}

std::optional<NoteEdit> backspace(qsizetype length, NoteSelection selection)
{
    const Range r = selectionRange(length, selection);
    // Without a selection the range grows one code unit to the left; at position 0 it stays empty,
    // and there is nothing to delete.
    const qsizetype first = (r.start == r.end && r.start > 0) ? r.start - 1 : r.start;
    if (first == r.end)
        return std::nullopt;
    return NoteEdit {first, r.end, QString(), first};
}

NoteEdit moveCursor(qsizetype length, NoteSelection selection, qsizetype delta)
{
    // The move counts from the base, not the extent, and drops the selection.
    const qsizetype p = orEnd(selection.base, length);
    return cursorAt(std::clamp<qsizetype>(p + delta, 0, length));
}

std::optional<NoteEdit> moveCursorWord(QStringView text, NoteSelection selection, int direction)
{
    return moveCursorWord(text.size(), selection, direction, [text](qsizetype i) { return text[i]; });
}

QStringView activeLineText(QStringView text, NoteSelection selection)
{
    // A base of -1 becomes 0 here, whereas orEnd would turn it into the end of the note.
    const qsizetype p = std::clamp<qsizetype>(selection.base, 0, text.size());
    const Range line = lineAround(text, p);
    return text.sliced(line.start, line.end - line.start);
}

NoteEdit clearLineOrAll(QStringView text, NoteSelection selection)
{
    const Range line = lineAround(text, orEnd(selection.base, text.size()));
    const QStringView lineText = text.sliced(line.start, line.end - line.start);
    // The whole note is scanned only when the line is blank, since a line with text already proves
    // the note is not.
    return clearLineOrAll(line.start, lineText, text.size(), isBlank(lineText) && isBlank(text));
}

NoteEdit clearLineOrAll(qsizetype lineStart, QStringView lineText, qsizetype length, bool noteBlank)
{
    // The line's own line feed stays. In "12\n\n7" with the cursor at 3, the line is blank but the
    // note is not, so all 5 code units go.
    if (!isBlank(lineText) || noteBlank)
        return NoteEdit {lineStart, lineStart + lineText.size(), QString(), lineStart};
    return NoteEdit {0, length, QString(), 0};
}

std::optional<NoteEdit> evaluateAndAppend(QStringView text, NoteSelection selection)
{
    return evaluateAndAppend(activeLineText(text, selection), text.size(), selection);
}

std::optional<NoteEdit> evaluateAndAppend(QStringView line, qsizetype length, NoteSelection selection)
{
    // The engine is given this line alone, so the first result is the line's own.
    const CalcEngine engine({std::u16string_view(reinterpret_cast<const char16_t *>(line.utf16()), size_t(line.size()))});
    const std::vector<LineResult> results = engine.evaluate();
    if (results.empty() || !results.front().isValue())
        return std::nullopt;
    const std::u16string_view value = results.front().text();
    QString appended = QStringLiteral("\n");
    appended.append(QStringView(value.data(), qsizetype(value.size())));
    // The result goes in at the selection, replacing it, not at the line's end.
    return insert(length, selection, appended);
}

} // namespace tallyleaf::commands
