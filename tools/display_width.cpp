// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_width.h"

#include "display_width_table.h"

#include "engine/utf8.h"

#include <algorithm>
#include <iterator>

namespace tallyleaf::cli {

namespace {

bool inRanges(const CodePointRange *begin, const CodePointRange *end, char32_t codePoint) noexcept
{
    const CodePointRange *after =
        std::upper_bound(begin, end, codePoint, [](char32_t c, const CodePointRange &range) { return c < range.first; });
    return after != begin && codePoint <= std::prev(after)->last;
}

/// Calls `visit(piece, columns)` for each character of `line` in turn: a
/// well-formed UTF-8 sequence, or a single byte that is not one, with the
/// columns it takes when it starts at column `column`.
template <typename Visit>
std::size_t walkLine(std::string_view line, Visit &&visit)
{
    std::size_t column = 0;
    for (std::size_t at = 0; at < line.size();) {
        const auto byte = static_cast<unsigned char>(line[at]);
        std::size_t length = 1;
        std::size_t columns = 1;
        if (byte == '\t') {
            columns = TabStop - column % TabStop;
        } else if (byte < 0x80) {
            columns = static_cast<std::size_t>(columnWidth(byte));
        } else if (const std::optional<Utf8Sequence> sequence = readUtf8Sequence(line, at)) {
            length = sequence->length;
            columns = static_cast<std::size_t>(columnWidth(sequence->codePoint));
        }
        visit(line.substr(at, length), columns);
        column += columns;
        at += length;
    }
    return column;
}

} // namespace

int columnWidth(char32_t codePoint) noexcept
{
    if (codePoint >= 0x20 && codePoint < 0x7F)
        return 1;
    if (codePoint < 0xA0)
        return 0; // C0 and C1 control characters and DEL
    if (inRanges(std::begin(widthtable::ZeroWidth), std::end(widthtable::ZeroWidth), codePoint))
        return 0;
    if (inRanges(std::begin(widthtable::Wide), std::end(widthtable::Wide), codePoint))
        return 2;
    return 1;
}

std::size_t lineColumns(std::string_view line) noexcept
{
    return walkLine(line, [](std::string_view, std::size_t) {});
}

std::string expandTabs(std::string_view line)
{
    std::string text;
    text.reserve(line.size());
    walkLine(line, [&text](std::string_view piece, std::size_t columns) {
        if (piece == "\t")
            text.append(columns, ' ');
        else
            text.append(piece);
    });
    return text;
}

} // namespace tallyleaf::cli
