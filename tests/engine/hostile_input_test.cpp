// SPDX-License-Identifier: GPL-3.0-or-later
// Input that a careless evaluator would crash on: deep nesting, huge lines,
// control characters and broken UTF-16. Each line must come out as "Error"
// or as a value, and the engine must keep going.

#include "engine/calc_engine.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallyleaf {
namespace {

using test::repeated;
using test::shownText;
using test::shownTexts;

// Deep enough that an evaluator recursing once per bracket or sign would risk running out of
// stack.
constexpr std::size_t HundredThousand = 100'000;
// 1,048,576 UTF-16 units, so `OneMegabyte / 2` repeats of a two-character piece still fill the
// whole length.
constexpr std::size_t OneMegabyte = 1 << 20;

// `line` owns its text because most inputs are built at run time; an empty `shown` means the line
// gives no result at all, which differs from "Error".
struct HostileCase {
    const char *name;
    std::u16string line;
    std::u16string shown;
};

TEST(HostileInput, DeepNesting)
{
    // Balanced parentheses around 1 are well-formed arithmetic, yet "Error" is expected, so depth
    // itself has to be refused and not just bad syntax.
    const HostileCase cases[] = {
        {"nested parentheses", repeated(u"(", HundredThousand) + u"1" + repeated(u")", HundredThousand), u"Error"},
        {"unclosed parentheses", repeated(u"(", HundredThousand) + u"1", u"Error"},
        {"unary minus signs", repeated(u"-", HundredThousand) + u"1", u"Error"},
        {"unary plus signs", u"(" + repeated(u"+", HundredThousand) + u"1)", u"Error"},
        {"power chain", repeated(u"2^", HundredThousand) + u"1", u"Error"},
        {"nested calls", repeated(u"sqrt(", HundredThousand) + u"1" + repeated(u")", HundredThousand), u"Error"},
        {"assigned nesting", u"x = " + repeated(u"(", HundredThousand) + u"1" + repeated(u")", HundredThousand),
         u"Error"},
    };
    for (const HostileCase &c : cases)
        EXPECT_EQ(shownText(c.line), c.shown) << c.name;
}

TEST(HostileInput, MegabyteLines)
{
    // The long sum has 524,288 copies of "1+" and a final 1, hence 524289. A bare number counts as
    // text, so "+0" turns the long literal and the long fraction into expressions; a million nines
    // then exceed the range of a double. With many colons, what follows the last one is evaluated,
    // leaving 7.
    const HostileCase cases[] = {
        {"long sum", repeated(u"1+", OneMegabyte / 2) + u"1", u"524289"},
        {"long literal", repeated(u"9", OneMegabyte) + u"+0", u"Error"},
        {"long fraction", u"0." + repeated(u"3", OneMegabyte) + u"+0", u"0.3333333333"},
        {"long name", u"(" + repeated(u"a", OneMegabyte) + u")", u"Error"},
        {"long assignment name", repeated(u"b", OneMegabyte) + u" = 2", u"2"},
        {"leading white space", repeated(u"\u3000", OneMegabyte) + u"2+2", u"4"},
        {"spaces inside", u"2" + repeated(u" ", OneMegabyte) + u"+2", u"4"},
        {"long comment", u"//" + repeated(u"(1+", OneMegabyte / 3), u""},
        {"many colons", repeated(u":", OneMegabyte) + u"7", u"7"},
        {"many references", u"0" + repeated(u"+$1", OneMegabyte / 3), u"0"},
        {"many percent signs", u"5" + repeated(u"%", OneMegabyte), u"Error"},
        {"long text", repeated(u"word ", OneMegabyte / 5), u""},
    };
    for (const HostileCase &c : cases)
        EXPECT_EQ(shownText(c.line), c.shown) << c.name;
}

TEST(HostileInput, ControlCharactersAndBrokenUtf16)
{
    // NUL strings are built from a count or by appending, since a constructor taking a plain
    // literal would stop at the first NUL. The high surrogate is a separate literal because
    // "\xD8002" would read the 2 as another hex digit. Text before a label's colon is dropped, so
    // odd characters there do no harm.
    const HostileCase cases[] = {
        {"NUL alone", std::u16string(1, u'\0'), u""},
        {"NUL after an expression", std::u16string(u"2+2") + u'\0', u"Error"},
        {"NUL inside a label", std::u16string(u"a") + u'\0' + u": 3*3", u"9"},
        {"lone high surrogate before", u"\xD800" u"2+2", u"Error"},
        {"lone low surrogate after", u"2+2" u"\xDC00", u"Error"},
        {"lone surrogate in a name", u"x\xD800 = 5", u""},
        {"surrogate pair as a label", u"\xD83D\xDE00: 1+1", u"2"},
        {"escape and bell", u"\x1B[2J\a1+1", u"Error"},
        {"non-characters", u"\uFFFF\uFFFE(1)", u"Error"},
    };
    for (const HostileCase &c : cases)
        EXPECT_EQ(shownText(c.line), c.shown) << c.name;
}

TEST(HostileInput, HostileLinesDoNotDisturbTheirNeighbours)
{
    // `lines` holds views, so both long strings need names that outlive the call.
    const std::u16string deep = repeated(u"(", HundredThousand) + u"1";
    const std::u16string huge = repeated(u"1+", OneMegabyte / 2) + u"1";
    const std::vector<std::u16string_view> lines = {u"x = 3", deep, u"x * 2", huge, u"$4 - 524289 + x"};
    const std::vector<std::u16string> expected = {u"3", u"Error", u"6", u"524289", u"3"};
    EXPECT_EQ(shownTexts(lines), expected);
}

TEST(HostileInput, ManyVariables)
{
    // Every line assigns a different name, so the map grows to hold them all.
    std::vector<std::u16string> texts;
    // Three letters give 17,576 combinations, fewer than the 20,000 lines. Names stay distinct
    // because 17,576 leaves remainder 6 when divided by 7, so a repeated letter group comes with a
    // different number of underscores.
    for (int i = 0; i < 20'000; ++i)
        texts.push_back(u"v" + repeated(u"_", static_cast<std::size_t>(i % 7)) + std::u16string(1, u'a' + i % 26) +
                        std::u16string(1, u'a' + (i / 26) % 26) + std::u16string(1, u'a' + (i / 676) % 26) + u" = " +
                        std::u16string(1, u'1' + i % 9));
    // Views are taken once `texts` has stopped growing; a reallocation would move short strings
    // and leave earlier views dangling.
    std::vector<std::u16string_view> lines(texts.begin(), texts.end());
    lines.push_back(u"(vaaa + v_baa)");
    const std::vector<std::u16string> shown = shownTexts(lines);
    EXPECT_EQ(shown.back(), u"3");
}

} // namespace
} // namespace tallyleaf
