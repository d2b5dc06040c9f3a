// SPDX-License-Identifier: GPL-3.0-or-later
// The columns that tallyleaf-eval --annotate counts for what a terminal shows.

#include <gtest/gtest.h>

#include "display_width.h"

#include <string>
#include <string_view>

namespace {

using tallyleaf::cli::columnWidth;
using tallyleaf::cli::expandTabs;
using tallyleaf::cli::lineColumns;

// Where two properties of a code point pull apart, the row fixes which one wins. U+302A is both
// combining and wide and must count 0, so the zero-width test has to come before the wide one.
// U+2764 counts 1 because its default look is text, while U+231A counts 2. A regional indicator
// counts 1, so the pair that makes a flag adds up to 2.
TEST(DisplayWidth, CodePoints)
{
    struct WidthCase {
        const char *name;
        char32_t codePoint;
        int columns;
    };
    const WidthCase cases[] = {
        {"ASCII letter", U'a', 1},
        {"space", U' ', 1},
        {"bell", 0x07, 0},
        {"delete", 0x7F, 0},
        {"C1 control", 0x9B, 0},
        {"no-break space", 0xA0, 1},
        {"precomposed e acute", 0xE9, 1},
        {"soft hyphen", 0xAD, 1},
        {"combining acute accent", 0x301, 0},
        {"combining enclosing circle", 0x20DD, 0},
        {"Devanagari vowel sign", 0x941, 0},
        {"Arabic number sign, shown before a number", 0x600, 1},
        {"zero width space", 0x200B, 0},
        {"zero width joiner", 0x200D, 0},
        {"byte-order mark", 0xFEFF, 0},
        {"variation selector 16", 0xFE0F, 0},
        {"tag character", 0xE0041, 0},
        {"Hangul jungseong, joins the syllable", 0x1161, 0},
        {"Hangul choseong, starts a syllable", 0x1100, 2},
        {"Hangul syllable", 0xAC00, 2},
        {"CJK ideograph", 0x6771, 2},
        {"hiragana", 0x3042, 2},
        {"ideographic space", 0x3000, 2},
        {"ideographic tone mark, combining and wide", 0x302A, 0},
        {"fullwidth Latin A", 0xFF21, 2},
        {"fullwidth yen sign", 0xFFE5, 2},
        {"halfwidth katakana", 0xFF76, 1},
        {"halfwidth ideographic full stop", 0xFF61, 1},
        {"emoji red apple", 0x1F34E, 2},
        {"emoji grinning face", 0x1F600, 2},
        {"watch, emoji presentation", 0x231A, 2},
        {"heavy black heart, text presentation", 0x2764, 1},
        {"regional indicator", 0x1F1E6, 1},
        {"CJK extension B", 0x20000, 2},
        {"unassigned in plane 2", 0x2FFF0, 2},
        {"unassigned in plane 3", 0x3FFFD, 2},
        {"private use", 0xE000, 1},
        {"last code point", 0x10FFFF, 1},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row by its
    // name.
    for (const WidthCase &c : cases)
        EXPECT_EQ(columnWidth(c.codePoint), c.columns) << c.name;
}

// Tab stops lie every 8 columns, and a tab always advances at least one column. After "abcdefgh"
// the column is already 8, so the tab fills up to 16 and the "1" makes 17.
TEST(DisplayWidth, LinesAndTabs)
{
    struct LineCase {
        const char *name;
        std::string_view line;
        std::size_t columns;
        // The line with each tab replaced by spaces and all other bytes kept, even malformed ones.
        // After a wide character (2 columns) a tab becomes 6 spaces, after "e" with a combining
        // accent (1 column) it becomes 7.
        std::string_view expanded;
    };
    // Columns are summed per code point without joining emoji sequences: 2 for the first emoji, 0
    // for the joiner and 2 for the second give 4. The literal "a\xFF" "b" is split because the hex
    // escape would otherwise take the "b" as another digit.
    const LineCase cases[] = {
        {"empty", "", 0, ""},
        {"ASCII", "x = 3", 5, "x = 3"},
        {"wide", "\xE6\x9D\xB1\xE4\xBA\xAC: 4*4", 9, "\xE6\x9D\xB1\xE4\xBA\xAC: 4*4"},
        {"combining", "e\xCC\x81", 1, "e\xCC\x81"},
        {"emoji with joiner", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 4,
         "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
        {"tab at the start", "\t1", 9, "        1"},
        {"tab after text", "ab\t1", 9, "ab      1"},
        {"tab right at a stop", "abcdefgh\t1", 17, "abcdefgh        1"},
        {"two tabs", "a\t\tb", 17, "a               b"},
        {"tab after a wide character", "\xE6\x9D\xB1\t1", 9, "\xE6\x9D\xB1      1"},
        {"tab after a combining mark", "e\xCC\x81\t1", 9, "e\xCC\x81       1"},
        {"stray byte is one column", "a\xFF" "b", 3, "a\xFF" "b"},
        {"cut-off sequence, a column a byte", "a\xE6\x9D", 3, "a\xE6\x9D"},
    };
    for (const LineCase &c : cases) {
        EXPECT_EQ(lineColumns(c.line), c.columns) << c.name;
        EXPECT_EQ(expandTabs(c.line), c.expanded) << c.name;
        // Expansion must not change the measured width, or text aligned below an expanded line
        // would drift.
        EXPECT_EQ(lineColumns(expandTabs(c.line)), c.columns) << c.name;
    }
}

} // namespace
