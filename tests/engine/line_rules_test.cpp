// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/calc_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tallyleaf {
namespace {

/// What extractExpression should give for a line.
struct Extracted {
    // The text to evaluate, after any label or assigned name has been taken off.
    std::u16string_view expression;
    // Empty when the line assigns nothing, even if its expression contains an equals sign.
    std::optional<std::u16string_view> variable;
};

// The outer optional is empty for blank lines, comments and plain text, which differs from an
// expression without a variable.
constexpr std::optional<Extracted> Nothing = std::nullopt;

Extracted expression(std::u16string_view text) { return {text, std::nullopt}; }
// The name comes first here, as in the source line, while the struct stores the expression first.
Extracted assignment(std::u16string_view name, std::u16string_view text) { return {text, name}; }

// Holds views, so a line built at run time must stay alive in a named string while its cases are
// checked.
struct LineCase {
    const char *name;
    std::u16string_view line;
    std::optional<Extracted> expected;
};

// Taking the array by reference lets the compiler deduce N, so tables need no separate count.
template <std::size_t N>
void expectExtracts(const LineCase (&cases)[N])
{
    for (const LineCase &c : cases) {
        const std::optional<ParsedLine> parsed = CalcEngine::extractExpression(c.line);
        // A mismatch ends this helper, because the lines below dereference both optionals; the
        // table's remaining cases are then skipped.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->expression, c.expected->expression) << c.name;
        EXPECT_EQ(parsed->variable, c.expected->variable) << c.name;
        // Both pieces are views into the line itself.
        EXPECT_GE(parsed->expression.data(), c.line.data()) << c.name;
        // With the check above, this bounds the piece at both ends, so an equal string held in
        // another buffer would fail.
        EXPECT_LE(parsed->expression.data() + parsed->expression.size(), c.line.data() + c.line.size()) << c.name;
    }
}

TEST(LineRules, BlankLines)
{
    // White space reaches well beyond ASCII and includes the byte order mark; a line made of
    // nothing else has no expression.
    const LineCase cases[] = {
        {"empty", u"", Nothing},
        {"spaces", u"   ", Nothing},
        {"tab and carriage return", u"\t\r", Nothing},
        {"vertical tab and form feed", u"\v\f", Nothing},
        {"next line character", u"\u0085", Nothing},
        {"no-break space", u"\u00A0", Nothing},
        {"ogham space mark", u"\u1680", Nothing},
        {"en quad to hair space", u"\u2000\u2005\u200A", Nothing},
        {"line and paragraph separators", u"\u2028\u2029", Nothing},
        {"narrow and math spaces", u"\u202F\u205F", Nothing},
        {"ideographic space", u"\u3000", Nothing},
        {"byte order mark", u"\uFEFF", Nothing},
    };
    expectExtracts(cases);
}

TEST(LineRules, Trimming)
{
    // Trimming works on the two ends and leaves inner white space as typed. The zero width space
    // and the Mongolian vowel separator are kept even at the start, so they reach the evaluator.
    const LineCase cases[] = {
        {"spaces around", u"  2 + 2  ", expression(u"2 + 2")},
        {"carriage return at the end", u"2+3\r", expression(u"2+3")},
        {"no-break space at the start", u"\u00A02+2", expression(u"2+2")},
        {"byte order mark at the start", u"\uFEFF2+2", expression(u"2+2")},
        {"ideographic space at the end", u"2+2\u3000", expression(u"2+2")},
        {"inner tab stays", u"2\t+ 2", expression(u"2\t+ 2")},
        {"inner no-break space stays", u"2\u00A0+2", expression(u"2\u00A0+2")},
        {"zero width space is not white space", u"\u200B2+2", expression(u"\u200B2+2")},
        {"mongolian vowel separator is not white space", u"\u180E2+2", expression(u"\u180E2+2")},
    };
    expectExtracts(cases);
}

TEST(LineRules, Comments)
{
    // A marker counts at the start of the trimmed line. In "2+2 // four" it comes later, so the
    // whole text is passed on. The comment rule also wins over labels, as "# total: 5" shows.
    const LineCase cases[] = {
        {"double slash", u"// 2+2", Nothing},
        {"hash", u"# 2+2", Nothing},
        {"semicolon", u"; 2+2", Nothing},
        {"indented comment", u"  // x = 5", Nothing},
        {"comment with label", u"# total: 5", Nothing},
        {"single slash is no comment", u"/2+2", expression(u"/2+2")},
        {"comment after an expression", u"2+2 // four", expression(u"2+2 // four")},
    };
    expectExtracts(cases);
}

TEST(LineRules, Assignments)
{
    const LineCase cases[] = {
        {"simple", u"x = 5", assignment(u"x", u"5")},
        {"no spaces", u"x=5", assignment(u"x", u"5")},
        {"underscore and digits", u"_a1 = 2", assignment(u"_a1", u"2")},
        {"upper case", u"X = 1", assignment(u"X", u"1")},
        {"wide spacing", u"x  =  1 + 2", assignment(u"x", u"1 + 2")},
        {"tab after equals", u"x =\t5", assignment(u"x", u"5")},
        {"no-break spaces around equals", u"x\u00A0=\u00A05", assignment(u"x", u"5")},
        {"carriage return before equals", u"x\r= 5", assignment(u"x", u"5")},
        {"line separator before equals", u"x\u2028=5", assignment(u"x", u"5")},
        {"bare name is evaluated", u"y = x", assignment(u"y", u"x")},
        {"bare number is evaluated", u"y = 42", assignment(u"y", u"42")},
        {"second equals joins the expression", u"x == 5", assignment(u"x", u"= 5")},
        {"chained equals", u"x = y = 3", assignment(u"x", u"y = 3")},
        {"label inside the expression", u"x = a: 5", assignment(u"x", u"a: 5")},
        {"next line character is not a line terminator", u"x = 1\u0085+2", assignment(u"x", u"1\u0085+2")},
        {"trailing carriage return trimmed first", u"x = 5\r", assignment(u"x", u"5")},
        {"carriage return inside the expression", u"x = 5\r+6", expression(u"x = 5\r+6")},
        {"line separator inside the expression", u"x = 5\u2028+6", expression(u"x = 5\u2028+6")},
        {"paragraph separator inside, no operator", u"x = 5\u20296", Nothing},
        {"nothing after equals", u"x=", Nothing},
        {"only spaces after equals", u"x = ", Nothing},
        {"name starts with a digit", u"1x = 5", Nothing},
        {"two words before equals", u"x y = 5", Nothing},
        {"non-ASCII name", u"\u00E9 = 5", Nothing},
        {"non-ASCII name with an operator", u"\u00E9 = 5+1", expression(u"\u00E9 = 5+1")},
        {"label before the name", u"x: y = 5", expression(u"y = 5")},
    };
    expectExtracts(cases);
}

TEST(LineRules, Labels)
{
    // Text after the last colon is taken without asking for a digit or an operator, so "Note: buy
    // milk" still yields "buy milk". If nothing but white space follows the colon, the label rule
    // steps aside and the whole trimmed line is judged: "5+5:" has a digit and an operator and is
    // kept, colon included, while "Total:" is dropped.
    const LineCase cases[] = {
        {"label and number", u"Rent: 1200", expression(u"1200")},
        {"label and expression", u"Rent: 1200/12", expression(u"1200/12")},
        {"time", u"10:30", expression(u"30")},
        {"text and time", u"Time 10:30", expression(u"30")},
        {"last colon wins", u"a: b: 5", expression(u"5")},
        {"label and text", u"Note: buy milk", expression(u"buy milk")},
        {"label and keyword", u"r: 7 mod 3", expression(u"7 mod 3")},
        {"rest trimmed of tabs", u"Tax:\t 12 ", expression(u"12")},
        {"empty rest, no expression", u"Total:", Nothing},
        {"empty rest after white space", u"Total: \u00A0\t", Nothing},
        {"empty rest, expression before", u"5+5:", expression(u"5+5:")},
        {"rest of white space inside the line", u"2*(3): \u3000", expression(u"2*(3):")},
    };
    expectExtracts(cases);
}

TEST(LineRules, ExpressionOrText)
{
    // An unlabelled line needs one character of the digit class and one of the operator class, in
    // either order. Thus "-42" passes and "42" does not; "7 mod 3" fails because a keyword is no
    // operator character. A closing parenthesis belongs to both classes, which is why "(price +
    // tax)" passes without a digit. The test looks at characters, not grammar, so "Meeting 10-11"
    // passes too.
    const LineCase cases[] = {
        {"bare number", u"42", Nothing},
        {"signed number", u"-42", expression(u"-42")},
        {"number in parentheses", u"(42)", expression(u"(42)")},
        {"decimal number", u"0.125", Nothing},
        {"quotient", u"1/8", expression(u"1/8")},
        {"number and word", u"3 apples", Nothing},
        {"range in text", u"Meeting 10-11", expression(u"Meeting 10-11")},
        {"constant", u"pi", Nothing},
        {"constants without digits", u"pi*e", Nothing},
        {"names joined", u"price + tax", Nothing},
        {"names in parentheses", u"(price + tax)", expression(u"(price + tax)")},
        {"keyword only", u"7 mod 3", Nothing},
        {"keyword in parentheses", u"(7 mod 3)", expression(u"(7 mod 3)")},
        {"closing parenthesis is both classes", u")", expression(u")")},
        {"reference alone", u"$1", Nothing},
        {"reference and operator", u"$1+0", expression(u"$1+0")},
        {"power", u"e^2", expression(u"e^2")},
        {"percent", u"5%", expression(u"5%")},
        {"operator without digit", u"+", Nothing},
        {"digit without operator", u"a1 b2", Nothing},
    };
    expectExtracts(cases);
}

/// A line of `length` characters: `head`, then "w" as filler, then `tail`.
std::u16string padded(std::u16string_view head, std::size_t length, std::u16string_view tail)
{
    // `length` must be at least the size of head and tail together, or the unsigned subtraction
    // below wraps to a huge count. The longest pair used here has 6 + 3 = 9 characters, so the
    // shortest length of 10 still leaves one filler.
    std::u16string line(head);
    line.append(length - head.size() - tail.size(), u'w');
    line.append(tail);
    return line;
}

TEST(LineRules, EveryLengthAndPosition)
{
    // Lines of every length up to several dozen characters, with the
    // characters that decide the rules near either end of the line.
    for (std::size_t length = 10; length <= 70; ++length) {
        // The filler "w" is no digit, operator, colon or white space, so the outcome depends on
        // the head and tail alone while the length moves them apart.
        const std::u16string label = padded(u"", length, u": 2*3");
        const std::u16string text = padded(u"", length, u"x");
        const std::u16string textWithSign = padded(u"-", length, u"x");
        const std::u16string digitAtStart = padded(u"1", length, u"-");
        const std::u16string digitAtEnd = padded(u"(", length, u"9");
        const std::u16string colonAtStart = padded(u":", length, u"");
        // The digit in "$2" belongs to the label and must go with it, leaving "4".
        const std::u16string referenceInLabel = padded(u"$2", length, u": 4");
        const std::u16string assigned = padded(u"x = 1+", length, u"");
        // The return sits near the end, so a scan for line terminators that skipped the last few
        // characters would wrongly report an assignment to x.
        const std::u16string assignedReturn = padded(u"x = 1+", length, u"\r+1");
        const std::u16string assignedSeparator = padded(u"x = 1+", length, u"\u2028+1");
        // One character beyond ASCII at the start must not hide the colon near the end.
        const std::u16string beyondAscii = padded(u"\u00E9", length, u": 5");
        const std::u16string beyondAsciiAtEnd = padded(u"1", length, u"+\u00E9");
        // U+FF11 is a digit in Unicode but not in these rules, so the opening parenthesis finds no
        // partner and the line is text.
        const std::u16string fullWidthDigits = padded(u"(", length, u"\uFF11");
        // The table views the strings above; calling `padded` inside it would leave views of
        // destroyed temporaries. For the assignment, `substr(4)` skips "x = " and keeps "1+" with
        // its filler.
        const LineCase cases[] = {
            {"label", label, expression(u"2*3")},
            {"text", text, Nothing},
            {"text with a sign", textWithSign, Nothing},
            {"digit at the start, operator at the end", digitAtStart, expression(digitAtStart)},
            {"operator at the start, digit at the end", digitAtEnd, expression(digitAtEnd)},
            {"colon at the start, text after it", colonAtStart, expression(std::u16string_view(colonAtStart).substr(1))},
            {"reference in the label", referenceInLabel, expression(u"4")},
            {"assignment", assigned, assignment(u"x", std::u16string_view(assigned).substr(4))},
            {"carriage return in the assigned expression", assignedReturn, expression(assignedReturn)},
            {"line separator in the assigned expression", assignedSeparator, expression(assignedSeparator)},
            {"label beyond ASCII", beyondAscii, expression(u"5")},
            {"expression ending beyond ASCII", beyondAsciiAtEnd, expression(beyondAsciiAtEnd)},
            {"full-width digit", fullWidthDigits, Nothing},
        };
        // Adds the length to failure messages, as the helper reports just the case name. A failed
        // assertion there returns from the helper alone, so the loop goes on to the next length.
        SCOPED_TRACE(::testing::Message() << "length " << length);
        expectExtracts(cases);
    }
}

} // namespace
} // namespace tallyleaf
