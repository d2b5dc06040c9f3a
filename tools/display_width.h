// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How many columns a terminal gives a line of UTF-8 text, so that
// tallyleaf-eval --annotate can line its results up by what is shown rather
// than by bytes or code points.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallyleaf::cli {

/// The code points from `first` to `last`, both included.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

/// The columns between tab stops.
constexpr std::size_t TabStop = 8;

/// The columns a terminal gives `codePoint`: 2 for East Asian wide and
/// fullwidth characters (CJK ideographs, kana, Hangul syllables, most
/// emoji), 0 for combining marks, format characters (zero width space and
/// joiners, the byte-order mark) and control characters, 1 for all else.
/// A tab is a control character here; the line functions expand it.
int columnWidth(char32_t codePoint) noexcept;

/// The columns that `line` (UTF-8, without its line feed) takes, each tab
/// reaching the next multiple of TabStop. A byte that is not part of a
/// well-formed sequence counts as one column.
std::size_t lineColumns(std::string_view line) noexcept;

/// `line` with each tab replaced by the spaces that reach the next tab
/// stop, so that it takes lineColumns(line) columns wherever it is shown.
std::string expandTabs(std::string_view line);

} // namespace tallyleaf::cli
