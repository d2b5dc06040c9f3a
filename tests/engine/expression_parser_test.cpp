// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/expression_parser.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <optional>
#include <string>
#include <string_view>

namespace tallyleaf {
namespace {

using test::roundedDecimalLog;
using test::roundedPow;
using test::repeated;
using test::sameResult;

constexpr double Inf = std::numeric_limits<double>::infinity();
// Any NaN will do as the expected value, since sameResult only asks whether the actual value is
// NaN too.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Stands for text that doesn't parse. It differs from NaN, which is the value of a well-formed
// expression such as 0/0.
constexpr std::optional<double> NoValue = std::nullopt;

// The input is a view, so it may only point at string literals or other text that outlives the
// table. Inputs put together at run time belong in GeneratedCase.
struct ParseCase {
    const char *name;
    std::u16string_view input;
    std::optional<double> expected;
};

/// A case whose input is built at run time.
struct GeneratedCase {
    const char *name;
    // Owns its text, because the concatenations that build these inputs are temporaries and a view
    // of them would dangle once the table is initialized.
    std::u16string input;
    std::optional<double> expected;
};

/// The map of the examples: a = 2 and rate = 0.2.
VariableMap exampleVariables()
{
    VariableMap variables;
    variables.set(u"a", 2);
    variables.set(u"rate", 0.2);
    return variables;
}

// The default map is built anew for each call and lives until the call returns, which is long
// enough because the parser is used up within the return statement. Loops pass their own map to
// avoid building it for every case.
std::optional<double> parse(std::u16string_view input, const VariableMap &variables = exampleVariables())
{
    return ExpressionParser(input, variables).parse();
}

// Taking the array by reference lets N be deduced and keeps the range-based loop working, as a
// plain pointer would lose the length. All cases share one map, so parsing must not depend on the
// order of the rows.
template <std::size_t N>
void expectParses(const ParseCase (&cases)[N])
{
    const VariableMap variables = exampleVariables();
    for (const ParseCase &c : cases)
        EXPECT_TRUE(sameResult(parse(c.input, variables), c.expected)) << c.name;
}

// From tightest to loosest: signs, then "^" grouping from the right, then "*", "/" and "mod" on
// one level from the left, then "+" and "-". So -2^2 is (-2)^2 = 4, 2^3^2 is 2^9 = 512, and 2 * 10
// mod 4 is 20 mod 4 = 0 instead of 2 * 2.
TEST(ExpressionParser, PrecedenceAndAssociativity)
{
    const ParseCase cases[] = {
        {"product before sum", u"2+3*4", 14},
        {"parentheses first", u"(2+3)*4", 20},
        {"power right associative", u"2^3^2", roundedPow(2.0, 9.0)},
        {"unary minus binds tighter than power", u"-2^2", 4},
        {"unary minus in exponent", u"2^-2", roundedPow(2.0, -2.0)},
        {"mod and product share a level", u"10 mod 4 * 2", 4},
        {"product then mod", u"2 * 10 mod 4", 0},
        {"power before mod", u"10 mod 3^2", 1},
        {"difference left to right", u"10-4-3", 3},
        {"quotient left to right", u"64/4/2", 8},
        {"power before product", u"2*3^2", 18},
        {"nested parentheses", u"((1+2)*(3+4))", 21},
        {"unary minus of a group", u"-(2+3)", -5},
    };
    expectParses(cases);
}

// Signs may be stacked and spaced, and each one applies to the operand after it: +-+5 is negated
// once and gives -5. The -0 row relies on sameResult comparing sign bits, since -0.0 == 0.0 would
// hold either way.
TEST(ExpressionParser, UnarySigns)
{
    const ParseCase cases[] = {
        {"double minus", u"--5", 5},
        {"mixed signs", u"+-+5", -5},
        {"spaced signs", u"- - 5", 5},
        {"minus zero is negative", u"-0", -0.0},
        {"plus alone", u"+", NoValue},
        {"minus alone", u"-", NoValue},
        {"sign after operator", u"3*-2", -6},
    };
    expectParses(cases);
}

// After a complete operand only an operator, a percent sign or a matching closing parenthesis may
// follow. Two operands side by side therefore fail as a whole instead of giving the value of the
// first part: "1e5" is the number 1 followed by the name e5, not 100000.
TEST(ExpressionParser, NoImplicitMultiplication)
{
    const ParseCase cases[] = {
        {"number before group", u"2(3)", NoValue},
        {"number before constant", u"2pi", NoValue},
        {"group before group", u"(2)(3)", NoValue},
        {"two numbers", u"2 3", NoValue},
        {"digit grouping", u"1 000", NoValue},
        {"decimal comma", u"1,5", NoValue},
        {"exponent part", u"1e5", NoValue},
        {"stray closing parenthesis", u"2)", NoValue},
    };
    expectParses(cases);
}

// With a finite nonzero divisor the result lies from 0 up to, but not including, the size of the
// divisor, whatever the signs. Thus -7 mod 3 is 2, since -7 = -3 * 3 + 2, and 7 mod -3 is 1. An
// exact multiple gives plus zero even when the left side is negative.
TEST(ExpressionParser, Modulo)
{
    // The keyword ends only where no name character follows, so "mod(3)" works while "mod3" and
    // "mod_" are read as longer names. In "5 %% 3" the first sign turns 5 into 0.05 and the second
    // is the modulo operator, and 0.05 mod 3 stays 0.05. With a single sign the 3 has no operator
    // before it and the text fails.
    const ParseCase cases[] = {
        {"negative left", u"-7 mod 3", 2},
        {"negative right", u"7 mod -3", 1},
        {"both negative", u"-7 mod -3", 2},
        {"fractional", u"5.5 mod 2", 1.5},
        {"zero divisor", u"5 mod 0", NaN},
        {"exact multiple is plus zero", u"-6 mod 3", 0.0},
        {"no space before keyword", u"7mod 3", 1},
        {"group after keyword", u"7 mod(3)", 1},
        {"name character after keyword", u"7 mod3", NoValue},
        {"longer word", u"7 modulo 3", NoValue},
        {"underscore after keyword", u"7 mod_ 3", NoValue},
        {"upper case keyword", u"7 MOD 3", NoValue},
        {"keyword at end", u"7 mod", NoValue},
        {"infinite divisor keeps a positive left", u"7 mod (1/0)", 7},
        {"second percent sign is modulo", u"5 %% 3", 0.05},
        {"second percent sign without spaces", u"5%%3", 0.05},
        {"one percent sign leaves the operand", u"5 % 3", NoValue},
    };
    expectParses(cases);
}

// The percent sign is a postfix division by 100 that binds tighter than "^" and never looks at the
// other side of a sum. 200 + 10% is 200 + 0.1 = 200.1, not 220, and 50%^2 is 0.5^2 = 0.25.
TEST(ExpressionParser, Percent)
{
    const ParseCase cases[] = {
        {"number", u"50%", 0.5},
        {"spaced", u"50 %", 0.5},
        {"negated", u"-50%", -0.5},
        {"group twice", u"(50%)%", 0.005},
        {"base of power", u"50%^2", 0.25},
        {"exponent", u"2^50%", 1.4142135623730951},
        {"variable", u"a%", 0.02},
        {"function", u"sqrt(16)%", 0.04},
        {"added percent is its own number", u"200 + 10%", 200.1},
        {"subtracted percent", u"200 - 10%", 199.9},
        {"multiplied percent", u"200 * 10%", 20},
        {"division by one hundred", u"7%", 0.07},
        {"constant", u"pi%", 0.031415926535897934},
        {"percent alone", u"%", NoValue},
    };
    expectParses(cases);
}

// These cases reach the power rules through parsed text, so they also show that infinities and NaN
// from inner groups travel on as values and don't make the parse fail.
TEST(ExpressionParser, PowerRulesThroughTheGrammar)
{
    const ParseCase cases[] = {
        {"zero exponent of NaN", u"(0/0)^0", 1},
        {"NaN exponent of one", u"1^(0/0)", 1},
        {"zero to the zero", u"0^0", 1},
        {"negative base, fractional exponent", u"(-8)^(1/3)", NaN},
        {"cube by two multiplications", u"1.0823000000000003^3", 1.267777311767001},
        {"square root exponent", u"2^0.5", 1.4142135623730951},
        {"negative exponent", u"10^-7", roundedPow(10.0, -7.0)},
        {"huge power", u"10^400", Inf},
    };
    expectParses(cases);
}

// powerOf is called directly so that each operand is exactly the one in the row. Some rows match
// two rules at once, and the expected value tells which must be tested first: a base of 1 with a
// NaN exponent gives 1, so the base rule has to come before the NaN rule.
TEST(ExpressionParser, PowerRulesInOrder)
{
    struct PowerCase {
        const char *name;
        double x;
        double y;
        double expected;
    };
    // The rows for one half mark where a plain square root would go wrong. sqrt(-0.0) is -0.0 but
    // the power must be +0.0, and sqrt of minus infinity is NaN while pow gives plus infinity. The
    // cube row holds the result of multiplying twice, which rounds twice and differs from pow in
    // the last bits.
    const PowerCase cases[] = {
        {"zero exponent wins over NaN base", NaN, 0, 1},
        {"exponent one keeps NaN", NaN, 1, NaN},
        {"exponent one keeps minus zero", -0.0, 1, -0.0},
        {"square", -3, 2, 9},
        {"cube rounds twice, unlike pow", 1.0823000000000003, 3, 1.267777311767001},
        {"base one wins over NaN exponent", 1, NaN, 1},
        {"base one wins over infinite exponent", 1, Inf, 1},
        {"NaN base", NaN, 4, NaN},
        {"NaN exponent", 4, NaN, NaN},
        {"half power of minus zero is plus zero", -0.0, 0.5, 0.0},
        {"half power is the square root", 2, 0.5, 1.4142135623730951},
        {"half power of a negative base", -4, 0.5, NaN},
        {"half power of minus infinity goes to pow", -Inf, 0.5, Inf},
        {"general case", 2, 10, roundedPow(2.0, 10.0)},
        {"negative base, integral exponent", -2, 5, roundedPow(-2.0, 5.0)},
    };
    for (const PowerCase &c : cases)
        EXPECT_TRUE(sameResult(powerOf(c.x, c.y), c.expected)) << c.name;
}

// A literal needs at least one digit on either side of its point, so "5." and ".5" are numbers and
// "." is not. The point belongs to the number in "5.+1", which is 5 + 1 = 6, but a second point
// makes the whole text fail.
TEST(ExpressionParser, NumberLiterals)
{
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and must go to the even neighbour
    // 9007199254740992. The next one, 9007199254740995, lies between ...994 and ...996 and goes
    // up. Truncating or always rounding up would break one of the two.
    const ParseCase cases[] = {
        {"integer", u"12", 12},
        {"trailing point", u"5.", 5},
        {"leading point", u".5", 0.5},
        {"fraction", u"12.5", 12.5},
        {"lone point", u".", NoValue},
        {"two points", u"1.2.3", NoValue},
        {"point and space", u"1 .5", NoValue},
        {"leading zeros", u"007", 7},
        {"correctly rounded short fraction", u"0.3", 0.3},
        {"twenty-two decimals", u"0.1234567890123456789012", 0.1234567890123456789012},
        {"beyond the exact mantissa, tie to even", u"9007199254740993", 9007199254740992.0},
        {"beyond the exact mantissa, tie to odd", u"9007199254740995", 9007199254740996.0},
        {"long fraction", u"0.1000000000000000055511151231257827", 0.1},
        {"thirty digits", u"123456789012345678901234567890", 1.2345678901234568e29},
        {"trailing point before an operator", u"5.+1", 6},
        {"leading point after an operator", u"1+.5", 1.5},
        {"lone point before an operator", u". + 1", NoValue},
        {"point between operators", u"1 + . + 1", NoValue},
        {"point before a name", u"5.e", NoValue},
        {"second point after a fraction", u"2.5.+1", NoValue},
    };
    expectParses(cases);
}

// Size alone never makes a literal invalid: too large gives infinity and too small gives zero. The
// digit count must not decide either, because 400 leading zeros before 42 still read as 42.
TEST(ExpressionParser, LongLiterals)
{
    // With 323 zeros after the point the next digit stands for 10^-324. The digits 4.94... there
    // give the smallest subnormal, while 2 is below half of it (about 2.47) and rounds to zero.
    const GeneratedCase cases[] = {
        {"largest double",
         u"17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045"
         u"89535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423"
         u"04583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368",
         std::numeric_limits<double>::max()},
        {"four hundred digits become infinity", u"1" + repeated(u"0", 400), Inf},
        {"smallest subnormal", u"0." + repeated(u"0", 323) + u"49406564584124654",
         std::numeric_limits<double>::denorm_min()},
        {"below half the smallest subnormal becomes zero", u"0." + repeated(u"0", 323) + u"2", 0.0},
        {"tiny fraction becomes zero", u"0." + repeated(u"0", 400) + u"1", 0.0},
        {"many zeros stay zero", repeated(u"0", 400) + u"." + repeated(u"0", 400), 0.0},
        {"leading zeros before a small number", repeated(u"0", 400) + u"42", 42},
    };
    const VariableMap variables = exampleVariables();
    for (const GeneratedCase &c : cases)
        EXPECT_TRUE(sameResult(parse(c.input, variables), c.expected)) << c.name;
}

// Only the ordinary space U+0020 separates tokens. A tab or no-break space fails at any position,
// even at the ends of the text, so callers that accept such characters must deal with them before
// parsing.
TEST(ExpressionParser, Spaces)
{
    const ParseCase cases[] = {
        {"spaces everywhere", u" 2 + 2 ", 4},
        {"tab at the start", u"\t2 + 2 ", NoValue},
        {"tab before operator", u" 2\t+ 2 ", NoValue},
        {"tab after operator", u" 2 +\t2 ", NoValue},
        {"tab at the end", u" 2 + 2\t", NoValue},
        {"no-break space", u"2\u00A0+ 2", NoValue},
        {"space inside a name", u"ra te", NoValue},
        {"space before function parenthesis", u"sqrt (16)", 4},
        {"empty text", u"", NoValue},
        {"only spaces", u"   ", NoValue},
    };
    expectParses(cases);
}

// A name is a function only when an opening parenthesis follows, with or without spaces between.
// Otherwise it is looked up as a variable, which is why "sqrt 4" fails, and constants and
// variables can't be called. An argument outside the domain is still a value: sqrt(-1) is NaN and
// ln(0) is minus infinity.
TEST(ExpressionParser, Functions)
{
    const ParseCase cases[] = {
        {"sine", u"sin(0)", 0},
        {"cosine", u"cos(0)", 1},
        {"tangent", u"tan(0)", 0},
        {"square root", u"sqrt(16)", 4},
        {"square root of negative", u"sqrt(-1)", NaN},
        {"decimal logarithm exact", u"log(100)", roundedDecimalLog(100)},
        {"decimal logarithm rounded", u"log(1000)", roundedDecimalLog(1000)},
        {"natural logarithm", u"ln(1)", 0},
        {"natural logarithm of zero", u"ln(0)", -Inf},
        {"absolute value", u"abs(-3.5)", 3.5},
        {"absolute value of minus zero", u"abs(-0)", 0.0},
        {"whole expression as argument", u"sqrt(9+16)", 5},
        {"nested calls", u"abs(sqrt(16)-5)", 1},
        {"name without parenthesis is a variable", u"sqrt 4", NoValue},
        {"constant called", u"pi(2)", NoValue},
        {"unknown function", u"foo(2)", NoValue},
        {"variable called", u"a(2)", NoValue},
        {"case-sensitive name", u"Sin(0)", NoValue},
        {"missing closing parenthesis", u"sqrt(4", NoValue},
        {"no argument", u"sqrt()", NoValue},
        {"argument separator", u"sqrt(4, 5)", NoValue},
    };
    expectParses(cases);
}

// Names are matched whole and by case, so "ee" is not the constant e followed by more text, and
// "Rate" doesn't find "rate".
TEST(ExpressionParser, NamesAndConstants)
{
    const ParseCase cases[] = {
        {"pi", u"pi", 3.141592653589793},
        {"e", u"e", 2.718281828459045},
        {"variable", u"rate*100", 20},
        {"variable names are case-sensitive", u"Rate*100", NoValue},
        {"unknown variable", u"foo", NoValue},
        {"underscore name unknown", u"_", NoValue},
        {"longer name starting with e", u"ee", NoValue},
    };
    expectParses(cases);

    // The map accepts pi and e as ordinary names, and it is the parser that looks at its constants
    // first. If the order were turned round, both lookups would give 99.
    VariableMap withPi = exampleVariables();
    withPi.set(u"pi", 99);
    withPi.set(u"e", 99);
    withPi.set(u"_x1", 7);
    EXPECT_TRUE(sameResult(parse(u"pi", withPi), 3.141592653589793)) << "constant pi wins over the map";
    EXPECT_TRUE(sameResult(parse(u"e", withPi), 2.718281828459045)) << "constant e wins over the map";
    EXPECT_TRUE(sameResult(parse(u"_x1 * 2", withPi), 14)) << "underscore and digit in a name";
}

// Malformed text gives no value at all, never the value of the part read so far: "2*(3" is not 6.
TEST(ExpressionParser, Failures)
{
    // The NUL case passes its length explicitly. Built from the pointer alone, the view would end
    // before the NUL and the text would be a valid "2". Division by zero stands in the same table
    // to show that it is not a failure.
    const ParseCase cases[] = {
        {"missing closing parenthesis", u"2*(3", NoValue},
        {"operator at the end", u"2*", NoValue},
        {"empty group", u"()", NoValue},
        {"operator at the start", u"*2", NoValue},
        {"dollar sign", u"2 + $", NoValue},
        {"NUL character", std::u16string_view(u"2\0", 2), NoValue},
        {"non-ASCII digit", u"\u0663", NoValue},
        {"full-width digit", u"\uFF12+1", NoValue},
        {"lone surrogate", u"\xD800", NoValue},
        {"division by zero is a value", u"1/0", Inf},
        {"negative division by zero", u"-1/0", -Inf},
        {"zero by zero", u"0/0", NaN},
    };
    expectParses(cases);
}

// Open parentheses, waiting signs, waiting powers and open calls all count against the same
// MaxDepth. Each kind is tried exactly at the limit, where it must still give its value, and one
// step beyond it, where it must give none.
TEST(ExpressionParser, NestingLimit)
{
    const std::size_t limit = ExpressionParser::MaxDepth;
    // Each "-(" uses two levels, one for the sign and one for the group, so limit / 2 + 1 pieces
    // go beyond the limit. The run of minus signs gives +1 because the limit is even. In the flat
    // sum every addition is finished before the next begins, so its length costs no depth.
    const GeneratedCase cases[] = {
        {"parentheses at the limit", repeated(u"(", limit) + u"1" + repeated(u")", limit), 1},
        {"parentheses beyond the limit", repeated(u"(", limit + 1) + u"1" + repeated(u")", limit + 1), NoValue},
        {"signs at the limit", repeated(u"-", limit) + u"1", 1},
        {"signs beyond the limit", repeated(u"-", limit + 1) + u"1", NoValue},
        {"powers at the limit", repeated(u"1^", limit) + u"1", 1},
        {"powers beyond the limit", repeated(u"1^", limit + 1) + u"1", NoValue},
        {"calls at the limit", repeated(u"abs(", limit) + u"1" + repeated(u")", limit), 1},
        {"mixed nesting beyond the limit", repeated(u"-(", limit / 2 + 1) + u"1" + repeated(u")", limit / 2 + 1),
         NoValue},
        {"long flat sum is not nesting", repeated(u"1+", 10 * limit) + u"1", 10 * limit + 1},
    };
    const VariableMap variables = exampleVariables();
    for (const GeneratedCase &c : cases)
        EXPECT_TRUE(sameResult(parse(c.input, variables), c.expected)) << c.name;
}

// Each case has operations of different levels pending at once, so one that is applied too early
// or too late changes the result.
TEST(ExpressionParser, OperationsWaitingAcrossLevels)
{
    // In "2^-3^2" the sign belongs to the 3 alone, giving 2^((-3)^2) = 2^9 = 512. In "50 %% 3 * 4"
    // the order is 0.5 mod 3 = 0.5, then 0.5 * 4 = 2. In "1 + sqrt(16) * 2 mod 5" it is 4 * 2 = 8,
    // 8 mod 5 = 3, then 1 + 3 = 4.
    const ParseCase cases[] = {
        {"sign of a percent inside a power base", u"-(2)%^2", (-(2 / 100.0)) * (-(2 / 100.0))},
        {"sign in a chained exponent", u"2^-3^2", roundedPow(2.0, 9.0)},
        {"signed base of a chain", u"-2^3^2", roundedPow(-2.0, 9.0)},
        {"percent in a chained exponent", u"4^50%^2", roundedPow(4.0, 0.25)},
        {"power inside a product inside a sum", u"1 + 2 * 3 ^ 2 - 4", 15},
        {"sum after a closed group", u"2 * (3 + 4) - 5 * 2", 4},
        {"product after a function", u"1 + sqrt(16) * 2 mod 5", 4},
        {"remainder after a percent sign then a product", u"50 %% 3 * 4", 2},
        {"group closes a chain of powers", u"(2^3^2) / 2", roundedPow(2.0, 9.0) / 2},
        {"function argument is a whole expression", u"abs(1 - 2 * 3) + 1", 6},
        {"closing parenthesis without an opening", u"(1 + 2))", NoValue},
        {"opening without its closing parenthesis", u"((1 + 2)", NoValue},
        {"unknown function with a valid argument", u"1 + foo(2)", NoValue},
    };
    expectParses(cases);
}

TEST(ExpressionParser, NestingWithOperationsWaitingOnEveryLevel)
{
    // Every level leaves a sum and a product waiting, as deep as nesting may go.
    const std::size_t limit = ExpressionParser::MaxDepth;
    // The expected values are built from the innermost operand outwards, the order in which the
    // parser has to finish the levels.
    double signedGroups = 1;
    double signedExponents = 1;
    // One round per "1+2*-(" piece, of which only limit / 2 fit because the sign and the group
    // each take a level. The values run 1, -1, 3, -5, 11 and so on, so a single level lost or done
    // twice shows up in the result.
    for (std::size_t level = 0; level < limit / 2; ++level)
        signedGroups = 1 + 2 * -signedGroups;
    // Runs limit - 1 times, once for each "0.5^+" in the text; the sign still waiting before the
    // final 1 uses the last level. Calling powerOf makes every step round as the parser's own
    // does: 1, 0.5, then 0.5^0.5 = 0.7071...
    for (std::size_t level = 1; level < limit; ++level)
        signedExponents = powerOf(0.5, signedExponents);
    const GeneratedCase cases[] = {
        {"at the limit", repeated(u"1+1*(", limit) + u"1" + repeated(u")", limit), limit + 1.0},
        {"beyond the limit", repeated(u"1+1*(", limit + 1) + u"1" + repeated(u")", limit + 1), NoValue},
        {"signed groups at the limit", repeated(u"1+2*-(", limit / 2) + u"1" + repeated(u")", limit / 2),
         signedGroups},
        {"signed groups beyond the limit", repeated(u"1+2*-(", limit / 2 + 1) + u"1" + repeated(u")", limit / 2 + 1),
         NoValue},
        // A sign ends with its operand, before the "^" that follows it, but
        // the last one waits inside every pending power.
        {"signed exponents at the limit", repeated(u"0.5^+", limit - 1) + u"1", signedExponents},
        {"signed exponents beyond the limit", repeated(u"0.5^+", limit) + u"1", NoValue},
    };
    const VariableMap variables = exampleVariables();
    for (const GeneratedCase &c : cases)
        EXPECT_TRUE(sameResult(parse(c.input, variables), c.expected)) << c.name;
}

// Setting a name again replaces its value without adding to the size, and an unknown name is
// reported as a null pointer. Lookups compare case and full length, so neither "X" nor "xx" finds
// "x".
TEST(VariableMap, StoresOverwritesAndGrows)
{
    VariableMap variables;
    EXPECT_EQ(variables.find(u"x"), nullptr);
    variables.set(u"x", 1);
    variables.set(u"x", 2);
    // ASSERT instead of EXPECT, because the next line dereferences the pointer and the test must
    // stop here if it is null.
    ASSERT_NE(variables.find(u"x"), nullptr);
    EXPECT_EQ(*variables.find(u"x"), 2);
    EXPECT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables.find(u"X"), nullptr);
    EXPECT_EQ(variables.find(u"xx"), nullptr);

    // Enough names to make the table grow several times; each keeps its value.
    std::vector<std::u16string> names;
    // The letter changes with each i and one underscore is added every 26 names, so no two are
    // equal: 0 gives "va_", 26 gives "va__" and 27 gives "vb__". Names with the same letter are
    // prefixes of each other, which a lookup that ignored the length would mix up.
    for (int i = 0; i < 1000; ++i)
        names.push_back(u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                        std::u16string(static_cast<std::size_t>(i / 26 + 1), u'_'));
    for (std::size_t i = 0; i < names.size(); ++i)
        variables.set(names[i], static_cast<double>(i));
    // One more than the names added, for the "x" stored before them.
    EXPECT_EQ(variables.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const double *value = variables.find(names[i]);
        ASSERT_NE(value, nullptr) << "name " << i;
        EXPECT_EQ(*value, static_cast<double>(i)) << "name " << i;
    }
    // The oldest entry must have survived every growth of the table with its latest value, 2.
    EXPECT_EQ(*variables.find(u"x"), 2);
}

TEST(VariableMap, ClearForgetsEveryValueAndRefillsAfterMoreNames)
{
    // Emptying the map forgets every value in force; filled again, after
    // many more clears and with more names than before, every name holds its
    // new value and the forgotten ones stay forgotten.
    const auto nameOf = [](int i) {
        // The name holds only ASCII characters, so widening each char to a char16_t gives the
        // right UTF-16 text.
        const std::string name = "n" + std::to_string(i);
        return std::u16string(name.begin(), name.end());
    };
    VariableMap variables;
    variables.set(u"a", 1);
    for (int i = 0; i < 3000; ++i)
        variables.set(nameOf(i), i);
    variables.clear();
    EXPECT_EQ(variables.size(), 0u);
    EXPECT_EQ(variables.find(u"a"), nullptr);
    EXPECT_EQ(variables.find(nameOf(2999)), nullptr);

    // Clearing a map that is already empty must be harmless however often it happens, and must not
    // bring back a value from before the first clear.
    for (int round = 0; round < 100; ++round)
        variables.clear();
    // The first 3000 names return with the opposite sign, so a value left over from before the
    // clear would be noticed for every i except 0.
    for (int i = 0; i < 5000; ++i)
        variables.set(nameOf(i), -i);
    EXPECT_EQ(variables.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const double *value = variables.find(nameOf(i));
        ASSERT_NE(value, nullptr) << "name " << i;
        EXPECT_EQ(*value, -i) << "name " << i;
    }
    // "a" was set only before the clear and is not among the refilled names, so finding it would
    // mean an old entry came back.
    EXPECT_EQ(variables.find(u"a"), nullptr);
}

/// Random assignments, lookups and rewinds against a plain model: every
/// assignment of every name with its line. Rewinds often go to ever later
/// lines, as an edit moving down a note does.
void checkRewindsAgainstModel(std::size_t nameCount, unsigned seed, int steps)
{
    // Only the generator and the % operator are used, no standard distributions. The sequence of
    // mt19937 is fixed by the standard, so a seed gives the same steps on every platform and a
    // failing step number can be reproduced.
    std::mt19937 random(seed);
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < nameCount; ++i) {
        const std::string name = "v" + std::to_string(i);
        names.emplace_back(name.begin(), name.end());
    }
    // For each name its assignments as (line, value), with lines strictly rising. The last one is
    // in force, and a rewind only has to take entries off the back.
    std::vector<std::vector<std::pair<std::size_t, double>>> model(names.size());
    const auto inForce = [&](std::size_t name) -> std::optional<double> {
        if (model[name].empty())
            return std::nullopt;
        return model[name].back().second;
    };
    // The map that is rewound is constructed with true, unlike the maps of the tests above, which
    // never rewind.
    VariableMap variables(true);
    std::size_t line = 0;
    std::size_t reach = 1; // names in use so far
    for (int step = 0; step < steps; ++step) {
        // About 60 of 100 steps assign, 38 look up and 2 rewind, so a history can build up between
        // two rewinds.
        const unsigned what = random() % 100;
        if (what < 60) {
            // One assignment in four brings one more name into use, until all are. New names thus
            // keep arriving between rewinds instead of filling the table at the start.
            reach = std::min(names.size(), reach + (random() % 4 == 0));
            const std::size_t name = random() % reach;
            const double value = static_cast<double>(random() % 1000);
            line += random() % 3; // several names on one line, or lines without any
            variables.set(names[name], value, line);
            // A second assignment on the same line replaces the first. Only the later value
            // counts, and a rewind past the line forgets both together.
            if (!model[name].empty() && model[name].back().first == line)
                model[name].back().second = value;
            else
                model[name].emplace_back(line, value);
        } else if (what < 98) {
            const std::size_t name = random() % reach;
            const double *found = variables.find(names[name]);
            const std::optional<double> expected = inForce(name);
            // The ASSERT macros return from this function at the first difference, which is why it
            // returns void. Going on would only repeat the same mismatch in later steps.
            ASSERT_EQ(found != nullptr, expected.has_value()) << "step " << step << " name " << name;
            if (found) {
                ASSERT_EQ(*found, *expected) << "step " << step << " name " << name;
            }
        } else {
            // Half the rewinds go back at most 19 lines, the others to any line from 0 to the
            // current one. The min keeps the unsigned subtraction from wrapping when fewer lines
            // than that exist.
            const std::size_t to = random() % 2 == 0 ? line - std::min<std::size_t>(line, random() % 20)
                                                     : static_cast<std::size_t>(random()) % (line + 1);
            variables.rewind(to);
            for (auto &assignments : model)
                while (!assignments.empty() && assignments.back().first >= to)
                    assignments.pop_back();
            // Counting goes on from the rewound line, which may be assigned again at once because
            // its old assignments are gone. Assignments therefore always come with a line no
            // earlier than any still kept.
            line = to;
        }
    }
    // The size counts names with a value in force, not assignments, so a name whose every
    // assignment was rewound must no longer be counted.
    std::size_t expectedInForce = 0;
    for (std::size_t name = 0; name < names.size(); ++name)
        expectedInForce += inForce(name).has_value();
    EXPECT_EQ(variables.size(), expectedInForce);

    // A map moved keeps every value; the one it left is empty and usable.
    VariableMap moved(std::move(variables));
    EXPECT_EQ(moved.size(), expectedInForce);
    variables = VariableMap(true);
    variables.set(names[0], 1.5, 0);
    ASSERT_NE(variables.find(names[0]), nullptr);
    EXPECT_EQ(*variables.find(names[0]), 1.5);
    // Move assignment replaces what the target held, so the size is again that of the long history
    // and not the single name set above.
    variables = std::move(moved);
    EXPECT_EQ(variables.size(), expectedInForce);
}

TEST(VariableMap, RewindKeepsExactlyTheAssignmentsOfEarlierLines)
{
    // Many names, so that the table grows while rewinds come and go.
    checkRewindsAgainstModel(4000, 17, 200000);
}

TEST(VariableMap, RewindOverManyAssignmentsOfFewNames)
{
    // Each name assigned thousands of times: rewinds forget long runs of one
    // name's assignments at once.
    checkRewindsAgainstModel(3, 23, 200000);
}

} // namespace
} // namespace tallyleaf
