// SPDX-License-Identifier: GPL-3.0-or-later
// The correctly rounded sin, cos, tan, ln and pow against MPFR: seeded
// arguments of the kinds users type, exact powers and ties, the hard cases
// found by math_hard_case_search, and the quick step's error bound itself.
//
// TALLYLEAF_MATH_SAMPLES sets the number of random arguments per function
// (20,000 unless set; the full run, labelled math-full, takes 1,000,000).

#include "engine/calc_engine.h"
#include "engine/correct_math.h"
#include "engine/correct_math_detail.h"
#include "engine/expression_parser.h"

#include "engine_test_support.h"
#include "math_hard_cases.h"
#include "math_reference.h"
#include "math_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace tallyleaf {
namespace {

using math_detail::Approx;
using test::Big;
using test::Random;
using test::SampleKind;
using test::sameBits;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

/// One function: the unit's, its quick step (for arguments it takes), the
/// exact value at 300 bits, and the cheaper step tried first, if any.
struct Function {
    const char *name;
    double (*correct)(double x, double y);
    Approx (*approx)(double x, double y);
    void (*exact)(mpfr_ptr out, double x, double y);
    const std::vector<SampleKind> &kinds;
    Approx (*first)(double x, double y) = nullptr;
};

template <test::MpfrUnary F> void exactUnary(mpfr_ptr out, double x, double)
{
    Big in;
    mpfr_set_d(in, x, MPFR_RNDN);
    F(out, in, MPFR_RNDN);
}

void exactPower(mpfr_ptr out, double x, double y)
{
    Big bx, by;
    mpfr_set_d(bx, x, MPFR_RNDN);
    mpfr_set_d(by, y, MPFR_RNDN);
    mpfr_pow(out, bx, by, MPFR_RNDN);
}

/// The quick step where it applies to x (and y), else an invalid one.
template <Approx (*F)(double)> Approx trigApprox(double x, double)
{
    const double ax = std::fabs(x);
    return ax >= 0x1p-27 && std::isfinite(ax) ? F(ax) : Approx{};
}

template <Approx (*F)(double)> Approx logApprox(double x, double)
{
    return x > 0.0 && x != 1.0 && std::isfinite(x) ? F(x) : Approx{};
}

template <Approx (*F)(double, double)> Approx powApprox(double x, double y)
{
    const double ax = std::fabs(x);
    const bool signOk = x > 0.0 || std::trunc(y) == y;
    if (!(ax > 0.0 && ax != 1.0 && std::isfinite(ax) && std::isfinite(y) && y != 0.0 && signOk))
        return {};
    return F(ax, y);
}

const std::vector<Function> &functions()
{
    static const std::vector<Function> list = {
        {"sin", [](double x, double) { return correctSin(x); }, trigApprox<math_detail::sinApprox>,
         exactUnary<mpfr_sin>, test::angleKinds()},
        {"cos", [](double x, double) { return correctCos(x); }, trigApprox<math_detail::cosApprox>,
         exactUnary<mpfr_cos>, test::angleKinds()},
        {"tan", [](double x, double) { return correctTan(x); }, trigApprox<math_detail::tanApprox>,
         exactUnary<mpfr_tan>, test::angleKinds()},
        {"ln", [](double x, double) { return correctLog(x); }, logApprox<math_detail::logApprox>, exactUnary<mpfr_log>,
         test::logKinds(), logApprox<math_detail::logFirstApprox>},
        {"pow", correctPow, powApprox<math_detail::powApprox>, exactPower, test::powerKinds(),
         powApprox<math_detail::powFirstApprox>},
    };
    return list;
}

std::size_t sampleCount()
{
    const char *text = std::getenv("TALLYLEAF_MATH_SAMPLES");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 20'000;
}

std::string describe(const char *name, double x, double y, double got, double expected)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s(%a, %a): got %a, expected %a", name, x, y, got, expected);
    return text;
}

/// Whether the exact value (scaled by the quick step's exponent) lies within
/// the quick step's bound of hi + lo.
bool withinBound(mpfr_ptr exact, const Approx &a)
{
    // The results settled without a computation: past the largest double,
    // or under half the smallest.
    if (!std::isfinite(a.hi))
        return mpfr_inf_p(exact) || mpfr_cmp_d(exact, std::numeric_limits<double>::max()) > 0;
    if (a.hi == 0.0 && a.bound == 0.0)
        return mpfr_cmp_ui_2exp(exact, 1, -1075) < 0;
    Big gap;
    mpfr_mul_2si(gap, exact, -a.exponent, MPFR_RNDN);
    mpfr_sub_d(gap, gap, a.hi, MPFR_RNDN);
    mpfr_sub_d(gap, gap, a.lo, MPFR_RNDN);
    mpfr_abs(gap, gap, MPFR_RNDN);
    return mpfr_cmp_d(gap, a.bound) <= 0;
}

/// Every random argument: the unit's result is the exact value rounded once,
/// and the quick step (and the step tried before it), where it answers,
/// holds the exact value within its stated bound, whether or not its
/// interval rounds.
TEST(CorrectMath, RandomArgumentsAgreeWithMpfr)
{
    const std::size_t total = sampleCount();
    for (const Function &f : functions()) {
        Random random(20261218);
        std::size_t mismatches = 0;
        std::size_t outsideBound = 0;
        for (const SampleKind &kind : f.kinds) {
            const std::size_t count = total / f.kinds.size() + 1;
            for (std::size_t i = 0; i < count; ++i) {
                double x = 0.0, y = 0.0;
                kind.draw(random, x, y);
                Big exact;
                f.exact(exact, x, y);
                const double expected = mpfr_get_d(exact, MPFR_RNDN);
                const double got = f.correct(x, y);
                if (!sameBits(got, expected) && ++mismatches <= 5)
                    ADD_FAILURE() << kind.name << ": " << describe(f.name, x, y, got, expected);
                // The quick step works on |x|, with the sign put on after.
                const Approx a = f.approx(x, y);
                if (a.valid && x < 0.0)
                    f.exact(exact, -x, y);
                if (a.valid && !withinBound(exact, a) && ++outsideBound <= 5)
                    ADD_FAILURE() << kind.name << ": quick step off its bound at " << describe(f.name, x, y, a.hi, a.lo);
                const Approx first = f.first != nullptr ? f.first(x, y) : Approx{};
                if (first.valid && !withinBound(exact, first) && ++outsideBound <= 5)
                    ADD_FAILURE() << kind.name << ": first step off its bound at "
                                  << describe(f.name, x, y, first.hi, first.lo);
            }
        }
        EXPECT_EQ(mismatches, 0u) << f.name;
        EXPECT_EQ(outsideBound, 0u) << f.name;
    }
}

#ifdef TALLYLEAF_FMA_QUICK_STEP
bool sameApprox(const Approx &a, const Approx &b)
{
    return sameBits(a.hi, b.hi) && sameBits(a.lo, b.lo) && sameBits(a.bound, b.bound) && a.exponent == b.exponent &&
           a.valid == b.valid;
}

/// The quick steps built with the fused multiply-add, which the unit calls
/// on processors that have it, give the portable steps' bits exactly.
TEST(CorrectMath, FusedMultiplyAddStepsGiveTheSameBits)
{
    if (!__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "this processor has no fused multiply-add";
    namespace fma = math_detail::withFma;
    namespace portable = math_detail::portable;
    const std::size_t total = sampleCount();
    Random random(1077);
    std::size_t differences = 0;
    for (const SampleKind &kind : test::angleKinds()) {
        for (std::size_t i = 0; i < total / 4; ++i) {
            double x = 0.0, y = 0.0;
            kind.draw(random, x, y);
            const double ax = std::fabs(x);
            if (!(ax >= 0x1p-27) || !std::isfinite(ax))
                continue;
            differences += !sameApprox(fma::sinApprox(ax), portable::sinApprox(ax));
            differences += !sameApprox(fma::cosApprox(ax), portable::cosApprox(ax));
            differences += !sameApprox(fma::tanApprox(ax), portable::tanApprox(ax));
        }
    }
    for (const SampleKind &kind : test::logKinds()) {
        for (std::size_t i = 0; i < total / 4; ++i) {
            double x = 0.0, y = 0.0;
            kind.draw(random, x, y);
            if (x > 0.0 && x != 1.0 && std::isfinite(x)) {
                differences += !sameApprox(fma::logFirstApprox(x), portable::logFirstApprox(x));
                differences += !sameApprox(fma::logApprox(x), portable::logApprox(x));
            }
        }
    }
    for (const SampleKind &kind : test::powerKinds()) {
        for (std::size_t i = 0; i < total / 5; ++i) {
            double x = 0.0, y = 0.0;
            kind.draw(random, x, y);
            const double ax = std::fabs(x);
            if (ax > 0.0 && ax != 1.0 && std::isfinite(ax) && y != 0.0) {
                differences += !sameApprox(fma::powFirstApprox(ax, y), portable::powFirstApprox(ax, y));
                differences += !sameApprox(fma::powApprox(ax, y), portable::powApprox(ax, y));
            }
        }
    }
    EXPECT_EQ(differences, 0u);
}
#endif

struct PowerCase {
    double x;
    double y;
    double expected;
};

/// Powers whose exact value a double holds, or which lie exactly halfway
/// between two doubles (ties go to the even one).
TEST(CorrectMath, ExactPowersAndTies)
{
    const double smallest = std::numeric_limits<double>::denorm_min();
    const PowerCase cases[] = {
        {10, 23, 1e23}, // halfway: 99999999999999991611392 is the even neighbour
        {10, 22, 1e22},
        {10, -5, 1e-5},
        {4, 1.5, 8},
        {2, -1074, smallest},
        {0.5, 1074, smallest},
        {2, -1075, 0.0}, // halfway between 0 and the smallest double: 0 is even
        {2, -1076, 0.0},
        {0.5, 1075, 0.0},
        {2, 1023, 0x1p1023},
        {2, 1024, Inf},
        {-2, 1023, -0x1p1023},
        {-2, -1074, smallest},
        {-2, -1075, -0.0},
        {3, 34, 16677181699666568}, // 3^34 is odd and needs 54 bits: a tie
        {5, 23, 11920928955078124}, // likewise
        {-7, 19, -11398895185373144},
        {1.5, 4, 5.0625},
        {0.1, 0.5, 0.31622776601683794},
        {2.25, -1.5, 0.2962962962962963},
    };
    for (const PowerCase &c : cases)
        EXPECT_TRUE(sameBits(correctPow(c.x, c.y), c.expected))
            << describe("pow", c.x, c.y, correctPow(c.x, c.y), c.expected);

    // Every integer power of the integers 2..200 that stays below 2^54 in
    // magnitude: exact or a tie, against MPFR.
    for (int base = 2; base <= 200; ++base) {
        for (int sign : {1, -1}) {
            double power = static_cast<double>(base) * base; // base^n, exact while under 2^54
            for (int n = 2; power < 0x1p54; ++n, power *= base) {
                const double x = sign * base;
                const double y = n;
                const double expected = test::referencePow(x, y);
                EXPECT_TRUE(sameBits(correctPow(x, y), expected)) << describe("pow", x, y, correctPow(x, y), expected);
            }
        }
    }
}

/// The integer step for the powers the quick step cannot round: whenever it
/// answers, its answer is the exact value rounded once.
TEST(CorrectMath, IntegerPowersRoundFromTheExactInteger)
{
    Random random(1075);
    int answered = 0;
    for (int i = 0; i < 200'000; ++i) {
        const double x = (i & 1) ? test::typedDecimal(random, 4, 3) : static_cast<double>(test::whole(random, 1, 999));
        const double y = static_cast<double>(test::whole(random, 1, 128)) / ((i & 2) ? 2.0 : 1.0);
        double out = 0.0;
        if (x == 0.0 || !math_detail::integerPower(x, y, out))
            continue;
        ++answered;
        const double expected = test::referencePow(x, y);
        ASSERT_TRUE(sameBits(out, expected)) << describe("pow", x, y, out, expected);
    }
    EXPECT_GT(answered, 20'000); // of 200,000: the test reaches the step
}

/// Arguments whose exact value lies within 2^-40 of a gap's midpoint or
/// closer, found by math_hard_case_search: the quick step cannot round
/// them, and the exact step must.
TEST(CorrectMath, HardCases)
{
    for (const test::HardCase &c : test::HardCases) {
        for (const Function &f : functions()) {
            if (std::string(f.name) != c.function)
                continue;
            Big exact;
            f.exact(exact, c.x, c.y);
            const double expected = mpfr_get_d(exact, MPFR_RNDN);
            EXPECT_TRUE(sameBits(f.correct(c.x, c.y), expected))
                << describe(f.name, c.x, c.y, f.correct(c.x, c.y), expected);
        }
    }
}

struct SpecialCase {
    const char *name;
    double x;
    double y;
    double expected;
};

/// Infinities, NaN, zeros and the rest of C's special cases.
TEST(CorrectMath, SpecialArguments)
{
    const SpecialCase unary[] = {
        {"sin", Inf, 0, NaN}, {"sin", -Inf, 0, NaN}, {"sin", NaN, 0, NaN}, {"sin", -0.0, 0, -0.0},
        {"sin", 0x1p-1074, 0, 0x1p-1074}, {"sin", -0x1p-30, 0, -0x1p-30}, {"cos", Inf, 0, NaN},
        {"cos", -0.0, 0, 1.0}, {"cos", NaN, 0, NaN}, {"tan", -Inf, 0, NaN}, {"tan", -0.0, 0, -0.0},
        {"ln", 0.0, 0, -Inf}, {"ln", -0.0, 0, -Inf}, {"ln", -1.0, 0, NaN}, {"ln", -Inf, 0, NaN},
        {"ln", Inf, 0, Inf}, {"ln", 1.0, 0, 0.0}, {"ln", NaN, 0, NaN},
        {"pow", 0.0, -3, Inf}, {"pow", -0.0, -3, -Inf}, {"pow", -0.0, -2, Inf}, {"pow", -0.0, 3, -0.0},
        {"pow", -0.0, 2.5, 0.0}, {"pow", 0.0, -Inf, Inf}, {"pow", -1.0, Inf, 1.0}, {"pow", -1.0, -Inf, 1.0},
        {"pow", 1.0, NaN, 1.0}, {"pow", NaN, 0.0, 1.0}, {"pow", -2.0, 0.5, NaN}, {"pow", 0.5, -Inf, Inf},
        {"pow", 2.0, -Inf, 0.0}, {"pow", 0.5, Inf, 0.0}, {"pow", 2.0, Inf, Inf}, {"pow", -Inf, -3, -0.0},
        {"pow", -Inf, -2, 0.0}, {"pow", -Inf, 3, -Inf}, {"pow", -Inf, 2.5, Inf}, {"pow", Inf, -1, 0.0},
        {"pow", Inf, 0.5, Inf}, {"pow", NaN, 1.0, NaN}, {"pow", 2.0, NaN, NaN}, {"pow", -8.0, 1.0 / 3, NaN},
        {"pow", -1.0, 0x1.0000001p+1013, 1.0}, {"pow", -1.0, -3.0, -1.0}, {"pow", 10.0, 400.0, Inf}, {"pow", -10.0, 401.0, -Inf}, {"pow", 10.0, -400.0, 0.0}, {"pow", -10.0, -401.0, -0.0},
    };
    for (const SpecialCase &c : unary) {
        for (const Function &f : functions()) {
            if (std::string(f.name) == c.name) {
                EXPECT_TRUE(sameBits(f.correct(c.x, c.y), c.expected))
                    << describe(f.name, c.x, c.y, f.correct(c.x, c.y), c.expected);
            }
        }
    }
}

/// Through the engine: the decimal logarithm stays ln(x) / 2.302585092994046
/// and a reference to a line keeps its sign.
TEST(CorrectMath, EngineKeepsItsRules)
{
    const VariableMap none;
    EXPECT_EQ(ExpressionParser(u"log(1000)", none).parse(), 2.9999999999999996);
    EXPECT_EQ(test::shownText(u"10^23"), u"99999999999999991611392");
    EXPECT_EQ(test::shownText(u"sin(10^22)"), u"-0.8522008498");
    EXPECT_EQ(test::shownText(u"22.116^10"), u"27994055073486.35546875");
    EXPECT_EQ(test::shownText(u"ln(0)"), u"Error");
    EXPECT_EQ(test::shownText(u"(-8)^(1/3)"), u"Error");
    const std::vector<std::u16string> shown = test::shownTexts({u"log(1000)", u"$1 - 3", u"sin(pi)", u"-sin(pi)"});
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"3", u"-0", u"0", u"-0"}));
}

} // namespace
} // namespace tallyleaf
