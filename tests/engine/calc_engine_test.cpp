// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/calc_engine.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf {
namespace {

using test::roundedCos;
using test::roundedDecimalLog;
using test::roundedPow;
using test::roundedSin;
using test::shownText;
using test::shownTexts;

// One line evaluated by itself. `shown` owns its text because some expectations are built at run
// time by `formatNumber`, while `line` is a view of a literal.
struct ShownCase {
    const char *name;
    std::u16string_view line;
    std::u16string shown;
};

// Sines, cosines, logarithms and powers are the exact values rounded once
// to a double, the same on every platform; lines that use them must show
// those, as MPFR works them out.
constexpr double Pi = std::numbers::pi;
// Kept as a double, not as text, because the "references" note also needs the value minus 3.
const double Log1000 = roundedDecimalLog(1000);

// Taking the array by reference lets the compiler deduce its length. A failed case prints its name
// and the loop goes on, so one run reports every mismatch in the table.
template <std::size_t N>
void expectShown(const ShownCase (&cases)[N])
{
    for (const ShownCase &c : cases)
        EXPECT_EQ(shownText(c.line), c.shown) << c.name;
}

// An empty result is different from an error: these lines show nothing. Being computable is not
// enough: "pi*e" has an operator but no digit, and "7 mod 3" has a keyword but no operator sign or
// parentheses. The same modulo in parentheses shows 1 in the next test.
TEST(CalcEngine, LinesWithoutExpression)
{
    const ShownCase cases[] = {
        {"empty line", u"", u""},
        {"blank line", u"   ", u""},
        {"double slash comment", u"// 2+2", u""},
        {"hash comment", u"# 2+2", u""},
        {"semicolon comment", u"; 2+2", u""},
        {"bare number", u"42", u""},
        {"bare decimal", u"0.125", u""},
        {"number and word", u"3 apples", u""},
        {"constant", u"pi", u""},
        {"constants without digits", u"pi*e", u""},
        {"keyword only", u"7 mod 3", u""},
        {"label without value", u"Total:", u""},
        {"empty assignment", u"x=", u""},
        {"assignment of spaces", u"x = ", u""},
    };
    expectShown(cases);
}

// Fractions here are shown to at most ten decimals, with ties going away from zero: 1/2048 is
// exactly 0.00048828125 and shows 0.0004882813. Text up to the last colon counts as a label, so
// "10:30" shows 30. Modulo takes the sign of the divisor, so -7 mod 3 is 2. A percent sign divides
// by 100 without regard to the left operand, so 200 + 10% is 200 + 0.1.
TEST(CalcEngine, ShownValues)
{
    const ShownCase cases[] = {
        {"signed number", u"-42", u"-42"},
        {"number in parentheses", u"(42)", u"42"},
        {"quotient", u"1/8", u"0.125"},
        {"power of e", u"e^2", u"7.3890560989"},
        {"keyword in parentheses", u"(7 mod 3)", u"1"},
        {"negative modulo", u"-7 mod 3", u"2"},
        {"label and keyword", u"r: 7 mod 3", u"1"},
        {"label and number", u"Rent: 1200", u"1200"},
        {"label and quotient", u"Rent: 1200/12", u"100"},
        {"time", u"10:30", u"30"},
        {"text and time", u"Time 10:30", u"30"},
        {"two labels", u"a: b: 5", u"5"},
        {"assignment", u"x = 5", u"5"},
        {"spaces around", u"  2 + 2  ", u"4"},
        {"carriage return at the end", u"2+3\r", u"5"},
        {"no-break space at the start", u"\u00A02+2", u"4"},
        {"one third", u"1/3", u"0.3333333333"},
        {"two thirds", u"2/3", u"0.6666666667"},
        {"decimal sum", u"0.1+0.2", u"0.3"},
        {"exact tie away from zero", u"1/2048", u"0.0004882813"},
        {"negative exact tie away from zero", u"-1/2048", u"-0.0004882813"},
        {"sine of pi", u"sin(pi)", formatNumber(roundedSin(Pi))},
        {"negative tiny value keeps its sign", u"-sin(pi)", formatNumber(-roundedSin(Pi))},
        {"negative zero", u"0*-1", u"0"},
        {"cosine of pi", u"cos(pi)", formatNumber(roundedCos(Pi))},
        {"rounded logarithm", u"log(1000)", formatNumber(Log1000)},
        {"rounds up to whole", u"99.99999999999+0", u"100"},
        {"half beyond the fifteenth digit", u"1000000000000000+0.5", u"1000000000000000.5"},
        {"large power of two", u"2^62", formatNumber(roundedPow(2.0, 62.0))},
        {"power of two beyond 64 bits", u"2^70", formatNumber(roundedPow(2.0, 70.0))},
        {"negative power beyond 64 bits", u"-(2^70)", formatNumber(-roundedPow(2.0, 70.0))},
        {"ten to the twentieth", u"10^20", formatNumber(roundedPow(10.0, 20.0))},
        {"percent of a sum", u"200 + 10%", u"200.1"},
    };
    expectShown(cases);
}

// Once a line counts as an expression, whatever cannot be read or computed shows "Error" instead
// of nothing. The borders are narrow: "Total:" is empty but "Note: buy milk" is an error, and
// spaces or a no-break space are accepted at the start of a line while a tab or no-break space
// inside it is not.
TEST(CalcEngine, ShownErrors)
{
    const ShownCase cases[] = {
        {"comment after an expression", u"2+2 // four", u"Error"},
        {"range in text", u"Meeting 10-11", u"Error"},
        {"label and text", u"Note: buy milk", u"Error"},
        {"expression before an empty label", u"5+5:", u"Error"},
        {"inner tab", u"2\t+ 2", u"Error"},
        {"inner no-break space", u"2\u00A0+2", u"Error"},
        {"division by zero", u"1/0", u"Error"},
        {"zero by zero", u"0/0", u"Error"},
        {"square root of negative", u"sqrt(-1)", u"Error"},
        {"logarithm of zero", u"ln(0)", u"Error"},
        {"unknown variable", u"y = z + 1", u"Error"},
        {"unknown function", u"foo(2)", u"Error"},
        {"lone dollar sign", u"2 + $", u"Error"},
    };
    expectShown(cases);
    // A 1 with 400 zeros exceeds the largest double, about 1.8 × 10^308. The "+0" is needed
    // because a bare number would show nothing, whatever its size.
    EXPECT_EQ(shownText(u"1" + std::u16string(400, u'0') + u"+0"), u"Error") << "huge literal";
}

// A result has three states, and a comment line is neither a value nor an error. Code that takes
// "not an error" to mean "has a value" would be wrong for such lines.
TEST(CalcEngine, ResultKinds)
{
    const std::vector<std::u16string_view> lines = {u"// note", u"1/0", u"2+2"};
    const std::vector<LineResult> results = CalcEngine(lines).evaluate();
    // The size is asserted, not merely expected, because the checks below index into the vector.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].isValue());
    EXPECT_FALSE(results[0].isError());
    EXPECT_FALSE(results[1].isValue());
    EXPECT_TRUE(results[1].isError());
    EXPECT_TRUE(results[2].isValue());
    EXPECT_FALSE(results[2].isError());
}

/// One line of a note and what it shows.
struct NoteLine {
    std::u16string_view line;
    std::u16string shown;
};

// Unlike a `ShownCase`, the order of the lines matters here: later lines can use variables and
// results of earlier ones.
struct NoteCase {
    const char *name;
    std::vector<NoteLine> lines;
};

// Evaluates the whole note in one call, so that variables and `$n` references can reach across its
// lines. Evaluating line by line would lose both.
void expectNote(const NoteCase &note)
{
    std::vector<std::u16string_view> lines;
    for (const NoteLine &line : note.lines)
        lines.push_back(line.line);
    const std::vector<std::u16string> shown = shownTexts(lines);
    // A wrong count leaves this function before the indexing below. The caller's loop still goes
    // on to the next note.
    ASSERT_EQ(shown.size(), note.lines.size()) << note.name;
    // The failure message counts lines from 1, which matches the numbers used by `$n` in the
    // notes.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], note.lines[i].shown) << note.name << ", line " << i + 1;
}

TEST(CalcEngine, Notes)
{
    const NoteCase notes[] = {
        {"prices",
         {{u"price = 120", u"120"},
          {u"tax = price * 20%", u"24"},
          {u"price + tax", u""},
          {u"total: price + tax", u"144"},
          {u"$1 + $2", u"144"},
          {u"$3 * 2", u"0"},
          {u"$9 + 1", u"1"}}},
        {"references",
         {{u"2+3", u"5"},
          {u"$1$1 + 0", u"Error"},
          {u"2$1 + 0", u"25"},
          {u"10^-7", formatNumber(roundedPow(10.0, -7.0))},
          {u"$4 * 1", u"Error"},
          {u"$01 + 1", u"6"},
          {u"log(1000)", formatNumber(Log1000)},
          {u"$7 - 3", formatNumber(Log1000 - 3)},
          {u"$1", u""}}},
        {"variables",
         {{u"x = 1", u"1"},
          {u"x = x + 1", u"2"},
          {u"x = x + 1", u"3"},
          {u"x = 1/0", u"Error"},
          {u"x * 10", u"30"},
          {u"y = z + 1", u"Error"},
          {u"y + 1", u"Error"},
          {u"pi = 3", u"3"},
          {u"pi * 1", u"3.1415926536"},
          {u"X * 1", u"Error"}}},
        {"own assignment is not yet visible", {{u"n = n + 1", u"Error"}, {u"n = 4", u"4"}, {u"(n)", u"4"}}},
        {"failure does not spread", {{u"a = 2", u"2"}, {u"a = a/0", u"Error"}, {u"a*3", u"6"}}},
        {"label lines keep no variable", {{u"cost: 5", u"5"}, {u"(cost)", u"Error"}}},
        // A line that begins with a name is read as an expression first; the
        // line rules still decide what it shows.
        {"lines that begin with a known name",
         {{u"x = 2", u"2"},
          {u"y = 3", u"3"},
          {u"x: 5", u"5"},
          {u"x", u""},
          {u"x mod y", u""},
          {u"x 2", u""},
          {u"x * 2", u"4"},
          {u"sqrt(x) + 1", formatNumber(std::sqrt(2.0) + 1)},
          {u"abs(x)", u"2"},
          {u"x = $1 + 1", u"3"}}},
    };
    for (const NoteCase &note : notes)
        expectNote(note);
}

TEST(CalcEngine, LineReferences)
{
    const NoteCase notes[] = {
        {"value text joins the characters beside it",
         {{u"(5)", u"5"}, {u"$1.5 + 0", u"Error"}, {u"-$1", u"-5"}, {u"$1*$1", u"25"}}},
        {"lines without a value read as zero",
         {{u"# comment", u""}, {u"", u""}, {u"some text", u""}, {u"1/0", u"Error"}, {u"$1+$2+$3+$4+1", u"1"}}},
        {"numbers out of range read as zero",
         {{u"(7)", u"7"},
          {u"$0 + 1", u"1"},
          {u"$3 + 1", u"1"},
          {u"$9223372036854775807 + 1", u"1"},
          {u"$99999999999999999999 + 1", u"1"},
          {u"$00000000000000000000001 + 1", u"8"}}},
        {"dollar sign without digits", {{u"(7)", u"7"}, {u"$ 1 + 1", u"Error"}, {u"$a + 1", u"Error"}}},
        {"fractions and signs in reference text",
         {{u"0.1+0.2", u"0.3"},
          {u"($1 - 0.3) * 10^17", formatNumber((0.1 + 0.2 - 0.3) * roundedPow(10.0, 17.0))},
          {u"(-0.5)", u"-0.5"},
          {u"$3*2", u"-1"}}},
        {"large and tiny values in reference text",
         {{u"10^20", formatNumber(roundedPow(10.0, 20.0))},
          {u"$1 + 1", formatNumber(roundedPow(10.0, 20.0) + 1)},
          {u"10^21", formatNumber(roundedPow(10.0, 21.0))},
          {u"$3 + 1", u"Error"},
          {u"10^-6", formatNumber(roundedPow(10.0, -6.0))},
          {u"$5 * 10^6", formatNumber(roundedPow(10.0, -6.0) * roundedPow(10.0, 6.0))}}},
        {"assignment from a reference", {{u"(3)", u"3"}, {u"k = $1 * 2", u"6"}, {u"(k)", u"6"}}},
        {"the line itself is not yet a value", {{u"$1 + 1", u"1"}}},
    };
    for (const NoteCase &note : notes)
        expectNote(note);
}

TEST(CalcEngine, ReferencesBesideOtherCharacters)
{
    const NoteCase notes[] = {
        {"negative values join as a subtraction",
         {{u"(0-5)", u"-5"},
          {u"2$1 + 0", u"-3"},
          {u"$1$1 + 0", u"-10"},
          {u"10$1%", u"9.95"},
          {u"1.$1 + 0", u"-4"},
          {u"(2)$1", u"-3"}}},
        {"signs, powers and percent signs around a reference",
         {{u"(0-5)", u"-5"},
          {u"$1^2", u"25"},
          {u"2^$1", formatNumber(roundedPow(2.0, -5.0))},
          {u"-$1%", u"0.05"},
          {u"$1 mod 3 + 0", u"1"}}},
        {"keyword and names beside a reference",
         {{u"(7)", u"7"}, {u"$1mod 4 + 0", u"3"}, {u"x5 = 2", u"2"}, {u"x$1 + 0", u"Error"}, {u"$1x + 0", u"Error"}}},
        {"negative zero", {{u"(0*-1)", u"0"}, {u"1/$1", u"Error"}, {u"-$1 + 0", u"0"}, {u"$1^0.5 * 3", u"0"}}},
        {"fractions beside digits and points",
         {{u"(2.5)", u"2.5"}, {u"1$1 + 0", u"12.5"}, {u"$1.0 + 0", u"Error"}, {u"$1 0 + 0", u"Error"}, {u"($1)", u"2.5"}}},
        {"long digits read back exactly",
         {{u"(1/3)", u"0.3333333333"}, {u"($1 * 3 - 1) * 10^17", u"0"}, {u"(2/3)", u"0.6666666667"},
          {u"($1 + $3 - 1) * 10^17", u"0"}}},
    };
    for (const NoteCase &note : notes)
        expectNote(note);
}

// Line feeds separate lines and do not end them, so n of them give n + 1 lines, and even an empty
// text has one. A carriage return is kept in its line; the calculation accepts it at the end, as
// "2+3\r" shows above.
TEST(CalcEngine, SplitLines)
{
    struct SplitCase {
        const char *name;
        std::u16string_view text;
        std::vector<std::u16string_view> lines;
    };
    const SplitCase cases[] = {
        {"empty text is one empty line", u"", {u""}},
        {"one line", u"2+2", {u"2+2"}},
        {"two lines", u"a\nb", {u"a", u"b"}},
        {"final line feed ends in an empty line", u"a\n", {u"a", u""}},
        {"only a line feed", u"\n", {u"", u""}},
        {"empty lines kept", u"a\n\n\nb", {u"a", u"", u"", u"b"}},
        {"carriage return stays in its line", u"a\r\nb\r", {u"a\r", u"b\r"}},
        {"other separators do not split", u"a\u2028b\u0085c\rd", {u"a\u2028b\u0085c\rd"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(CalcEngine::splitLines(c.text), c.lines) << c.name;
}

TEST(CalcEngine, SplitLinesAtEveryPosition)
{
    // Texts of every length up to a few dozen units, with line feeds at
    // varying distances, including runs of them and one at either end.
    for (std::size_t length = 0; length <= 48; ++length) {
        for (std::size_t step = 1; step <= 9; ++step) {
            std::u16string text(length, u'x');
            std::vector<std::size_t> feeds;
            // The first line feed falls at `step - 1`, so step 1 makes the whole text line feeds.
            // Length 5 with step 2 puts them at 1 and 3, giving three lines of one unit each;
            // length 4 with the same step ends in an empty line.
            for (std::size_t at = step - 1; at < length; at += step) {
                text[at] = u'\n';
                feeds.push_back(at);
            }
            const std::vector<std::u16string_view> lines = CalcEngine::splitLines(text);
            ASSERT_EQ(lines.size(), feeds.size() + 1) << "length " << length << ", step " << step;
            std::size_t start = 0;
            for (std::size_t i = 0; i < feeds.size(); ++i) {
                // Comparing addresses, not characters, proves that each line is a view into `text`
                // at the right place. Every line is made of the same letter, so a comparison of
                // contents could miss a shifted start. The views are valid no longer than the text
                // they point into.
                EXPECT_EQ(lines[i].data(), text.data() + start) << "length " << length << ", step " << step;
                EXPECT_EQ(lines[i].size(), feeds[i] - start) << "length " << length << ", step " << step;
                // Skips the line feed itself, which belongs to neither line.
                start = feeds[i] + 1;
            }
            EXPECT_EQ(lines.back().size(), length - start) << "length " << length << ", step " << step;
        }
    }
    // Far more line feeds than a 16-bit count holds.
    std::u16string many;
    for (int i = 0; i < 300'000; ++i)
        many += u"\nx";
    // The text starts with a line feed, so an empty line comes before the 300,000 lines that hold
    // "x".
    EXPECT_EQ(CalcEngine::splitLines(many).size(), 300'001u);
    EXPECT_EQ(CalcEngine::splitLines(many).back(), u"x");
}

// `evaluate` can be called repeatedly on a const engine. The lines give 2, then 2 * 3 = 6, then 6
// + 6 = 12, where the last adds a reference to a variable that was assigned twice.
TEST(CalcEngine, EvaluatesTheSameTwice)
{
    const std::vector<std::u16string_view> lines = {u"x = 2", u"x = x * 3", u"$2 + x"};
    const CalcEngine engine(lines);
    const std::vector<LineResult> first = engine.evaluate();
    const std::vector<LineResult> second = engine.evaluate();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].text(), second[i].text()) << "line " << i + 1;
    // Pins the actual value, since the comparison above would also pass if both runs were wrong in
    // the same way.
    EXPECT_EQ(second[2].text(), u"12");
}

} // namespace
} // namespace tallyleaf
