// SPDX-License-Identifier: GPL-3.0-or-later
// The expression reader against the reader it replaced: seeded random
// expressions, well formed and broken, short and past the length of the
// reader's copy on the stack, with names, functions, every operator, odd
// spacing, nesting at the depth limit and known literals. Both must give the
// same value to the bit and see the same things on the way.

#include "engine/expression_parser.h"
#include "previous_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tallyleaf {
namespace {

// The values are chosen to reach the edges of the arithmetic: zeros of both signs, a fraction, a
// negative number, and 1e300, whose square overflows to infinity. "x" also occurs among the
// function names the writer uses, so it gets called as well as read.
VariableMap sampleVariables()
{
    VariableMap variables;
    variables.set(u"x", 3);
    variables.set(u"rate", 0.2);
    variables.set(u"y_2", -1.5);
    variables.set(u"big", 1e300);
    variables.set(u"zero", 0.0);
    variables.set(u"minus_zero", -0.0);
    variables.set(u"sin", 0.5); // a variable named like a function
    variables.set(u"_", 7);
    return variables;
}

/// Random expression texts of the grammar, with mistakes mixed in.
class ExpressionWriter {
public:
    // The seed fixes the texts for one standard library, but uniform_int_distribution is not
    // specified to the bit, so another library may write different ones. Checks on the whole run
    // need wide bounds for that reason.
    explicit ExpressionWriter(std::uint64_t seed) : m_random(seed) {}

    /// An expression of about `operands` operands at most.
    std::u16string expression(int operands)
    {
        std::u16string out;
        // Each call starts a new text, so the literals recorded for the previous one are dropped.
        // Read known() before the next call.
        m_known.clear();
        m_budget = operands;
        appendExpression(out);
        return out;
    }

    /// One character anywhere in `text` replaced, inserted or removed, or
    /// the text cut short.
    void mutate(std::u16string &text)
    {
        // An array of single characters, not a string, so the NUL in the middle is an entry like
        // any other and no terminator is added at the end.
        static constexpr char16_t Noise[] = {u'(', u')', u'+', u'-', u'*', u'/', u'%', u'^', u'.', u' ', u'0', u'9',
                                             u'e', u'm', u'$', u':', u'\t', u'\0', u'\u00e9', u'\u3000', u'\ufeff',
                                             u'\u2028', u'x', u'_', u','};
        // pick needs at least one choice, so an empty text takes position 0 without asking it.
        // Only the insertion then changes the text.
        const std::size_t at = text.empty() ? 0 : pick(text.size());
        const char16_t c = Noise[pick(std::size(Noise))];
        m_known.clear(); // offsets no longer hold
        switch (pick(4)) {
        case 0:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
            break;
        case 1:
            if (!text.empty())
                text[at] = c;
            break;
        case 2:
            if (!text.empty())
                text.erase(at, 1);
            break;
        default:
            // Keeps the first "at" characters, which may be none, so the empty text is tried too.
            text.resize(at);
        }
    }

    // Positions refer to the text of the latest expression() call and hold only while that text is
    // unchanged and nothing is put before it.
    const std::vector<KnownLiteral> &known() const { return m_known; }

    // Uniform from 0 to n - 1. n must not be 0, as n - 1 would wrap round to the largest value.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

private:
    void spaces(std::u16string &out)
    {
        // Of ten equal outcomes three add nothing, five add one space, and one each adds two and
        // three.
        const std::size_t n = pick(10);
        if (n >= 7)
            out.append(n - 6, u' ');
        else if (n >= 3)
            out += u' ';
    }

    void appendNumber(std::u16string &out)
    {
        static constexpr const char16_t *Forms[] = {
            u"0", u"7", u"42", u"123", u"3.14", u".5", u"5.", u"000012", u"0.000001", u"1234567.8901234",
            u"999999999999999", u"9999999999999999", u"12345678901234567890", u"1.00000000000000000001",
            u"0.1234567890123456789", u"98765432.1", u"1" u"00000000000000000000000", u"12.5", u"99.99", u"2",
        };
        if (pick(3) == 0) {
            // An integer of random length, up to well past a double's digits.
            const std::size_t digits = 1 + pick(24);
            for (std::size_t i = 0; i < digits; ++i)
                out += static_cast<char16_t>(u'0' + pick(10));
            // Half of these integers get a point followed by 0 to 11 decimals, so forms such as
            // "12." with nothing after the point occur as well.
            if (pick(2) == 0) {
                out += u'.';
                for (std::size_t i = pick(12); i > 0; --i)
                    out += static_cast<char16_t>(u'0' + pick(10));
            }
            return;
        }
        const std::u16string_view form = Forms[pick(std::size(Forms))];
        if (form == u"0" && pick(2) == 0) {
            // A literal whose value the reader is told, as line references are.
            static constexpr double Values[] = {0.0, 1.5, 1e-6, 123456789.25, 1e20, 0.1};
            // Must run before the literal is appended, because the current size of the text is the
            // offset at which the "0" will stand. The value told usually differs from 0, so a
            // reader that ignored the entry would give another result.
            m_known.push_back({out.size(), 1, Values[pick(std::size(Values))]});
        }
        out += form;
    }

    void appendPrimary(std::u16string &out)
    {
        static constexpr const char16_t *Names[] = {u"x", u"rate", u"y_2", u"big", u"zero", u"minus_zero", u"pi",
                                                    u"e", u"unknown", u"_", u"mod", u"modx", u"sin", u"X", u"pie"};
        static constexpr const char16_t *Functions[] = {u"sin", u"cos", u"tan", u"sqrt", u"log", u"ln", u"abs",
                                                        u"foo", u"x", u"sinh"};
        // Every primary uses one unit of the budget. Once it is spent only a number or a name can
        // be chosen, which ends the recursion: expression(1) always gives a single number or name
        // in its first operand.
        const std::size_t kind = --m_budget <= 0 ? pick(2) : pick(6);
        if (kind == 0) {
            appendNumber(out);
        } else if (kind == 1) {
            out += Names[pick(std::size(Names))];
        } else if (kind <= 3) {
            out += u'(';
            spaces(out);
            appendExpression(out);
            spaces(out);
            out += u')';
        } else {
            out += Functions[pick(std::size(Functions))];
            spaces(out);
            out += u'(';
            appendExpression(out);
            out += u')';
        }
    }

    void appendOperand(std::u16string &out)
    {
        // Three operands in four have no sign, the others one to three.
        for (std::size_t signs = pick(8) < 6 ? 0 : 1 + pick(3); signs > 0; --signs) {
            out += pick(3) == 0 ? u'+' : u'-';
            spaces(out);
        }
        appendPrimary(out);
        if (pick(8) == 0) {
            spaces(out);
            out += u'%';
        }
    }

    void appendExpression(std::u16string &out)
    {
        // "%" stands here as a binary operator on purpose. It makes valid text only after an
        // operand that already ends in a percent sign, so it gives both modulo and broken
        // expressions.
        static constexpr const char16_t *Operators[] = {u"+", u"-", u"*", u"/", u"%", u"mod", u"^"};
        appendOperand(out);
        for (std::size_t n = pick(6); n > 0 && m_budget > 0; --n) {
            spaces(out);
            const std::u16string_view op = Operators[pick(std::size(Operators))];
            out += op;
            // Even after "mod" the spacing may come out empty, so the keyword sometimes runs into
            // the next operand, as in "mod7", and reads as a longer name.
            if (op == u"mod" || pick(6) != 0)
                spaces(out);
            appendOperand(out);
        }
    }

    std::mt19937_64 m_random;
    std::vector<KnownLiteral> m_known;
    // Primaries still allowed in the current expression, shared by all nested levels so that the
    // total stays bounded.
    int m_budget = 0;
};

std::string describe(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    // The limit applies after escaping, so one control character uses six of the 300 places.
    return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

::testing::AssertionResult sameReading(std::u16string_view text, const VariableMap &variables,
                                       std::span<const KnownLiteral> known)
{
    const ExpressionReading now = ExpressionParser(text, variables, known).read();
    const ExpressionReading before = test::previousReading(text, variables, known);
    // All NaNs map to one pattern, as their sign and payload carry no meaning here. Every other
    // value is compared by its bits, so +0 and -0 count as different.
    const auto bits = [](double v) { return std::isnan(v) ? ~std::uint64_t(0) : std::bit_cast<std::uint64_t>(v); };
    bool same = now.value.has_value() == before.value.has_value();
    // The two flags are compared only when both readers give a value. For text that both reject,
    // what they noticed before giving up may differ.
    if (same && now.value)
        same = bits(*now.value) == bits(*before.value) && now.hasOperation == before.hasOperation &&
               now.hasNumberOrClose == before.hasNumberOrClose;
    if (same)
        return ::testing::AssertionSuccess();
    const auto show = [](const ExpressionReading &r) {
        if (!r.value)
            return std::string("no value");
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "%.17g (operation %d, number or close %d)", *r.value, r.hasOperation,
                      r.hasNumberOrClose);
        return std::string(buffer);
    };
    return ::testing::AssertionFailure() << "\"" << describe(text) << "\": now " << show(now) << ", before "
                                         << show(before);
}

TEST(ExpressionReadingDifferential, RandomExpressionsReadAsBefore)
{
    const VariableMap variables = sampleVariables();
    ExpressionWriter writer(20261217);
    int failures = 0;
    int values = 0;
    // Stops after ten failures, since one fault in the reader would otherwise flood the log with
    // thousands of texts.
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        std::u16string text = writer.expression(1 + static_cast<int>(writer.pick(16)));
        if (writer.pick(3) == 0)
            writer.mutate(text);
        const auto result = sameReading(text, variables, writer.known());
        if (!result) {
            ADD_FAILURE() << result.message();
            ++failures;
        }
        values += ExpressionParser(text, variables, writer.known()).parse().has_value();
    }
    // The texts must exercise both outcomes to tell anything.
    EXPECT_GT(values, 30000);
    // Between 15 and 75 percent of the 200000 texts must give a value. Outside that range the
    // writer would be producing almost only broken or almost only valid text.
    EXPECT_LT(values, 150000);
}

TEST(ExpressionReadingDifferential, LongTextsReadAsBefore)
{
    // Past the copy the reader keeps on the stack, well formed and broken.
    const VariableMap variables = sampleVariables();
    ExpressionWriter writer(7);
    for (int i = 0; i < 300; ++i) {
        std::u16string text;
        // The target is drawn again at each check, from 900 to 1299 characters, so the lengths
        // vary but are never below 900.
        while (text.size() < 900 + writer.pick(400)) {
            text += writer.expression(6);
            text += i % 2 == 0 ? u" + " : u"*";
        }
        // The loop leaves an operator at the end, which needs one more operand for the text to be
        // well formed.
        text += u"1";
        if (i % 3 == 0)
            writer.mutate(text);
        // No known literals are passed, because the writer's offsets count from the start of one
        // piece and not of the joined text.
        EXPECT_TRUE(sameReading(text, variables, {}));
    }
}

TEST(ExpressionReadingDifferential, NestingAroundTheDepthLimit)
{
    const VariableMap variables = sampleVariables();
    const std::size_t limit = ExpressionParser::MaxDepth;
    std::vector<std::u16string> texts;
    // Two depths below the limit, the limit itself and two above, so a reader that counts a level
    // differently disagrees on at least one text.
    for (std::size_t depth = limit - 2; depth <= limit + 2; ++depth) {
        const auto repeat = [](std::u16string_view piece, std::size_t n) {
            std::u16string out;
            for (std::size_t i = 0; i < n; ++i)
                out += piece;
            return out;
        };
        texts.push_back(repeat(u"(", depth) + u"1" + repeat(u")", depth));
        texts.push_back(repeat(u"-", depth) + u"2");
        texts.push_back(repeat(u"2^", depth) + u"1");
        // Each piece opens a sign and a group, two levels, so half as many pieces reach the same
        // depth. For an odd depth the division rounds down and the text ends one level short of
        // it.
        texts.push_back(repeat(u"-(", depth / 2) + u"1" + repeat(u")", depth / 2));
        texts.push_back(repeat(u"1+2*-(", depth / 2) + u"x" + repeat(u")", depth / 2));
        texts.push_back(repeat(u"0.5^+", depth) + u"1");
        texts.push_back(repeat(u"abs(-", depth / 2) + u"1" + repeat(u")", depth / 2));
        texts.push_back(repeat(u"2^(", depth / 2) + u"1" + repeat(u")", depth / 2));
        texts.push_back(repeat(u"- (", depth / 3) + u"3%" + repeat(u")^2", depth / 3));
    }
    for (const std::u16string &text : texts)
        EXPECT_TRUE(sameReading(text, variables, {})) << text.size() << " characters";
}

} // namespace
} // namespace tallyleaf
