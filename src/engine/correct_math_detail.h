// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two steps of the correctly rounded functions, open to their tests and
// benchmarks. The quick step works on double-double values: an unevaluated
// sum hi + lo of two doubles, which carries about 106 bits.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tallyleaf::math_detail {

/// (hi + lo) * 2^exponent, and how far the exact value may lie from it,
/// before the scaling. `valid` is false where the quick step does not answer.
struct Approx {
    double hi = 0.0;
    double lo = 0.0;
    double bound = 0.0;
    int exponent = 0;
    bool valid = false;
};

// The exact steps, with MPFR, over the whole range of doubles.
double exactSin(double x) noexcept;
double exactCos(double x) noexcept;
double exactTan(double x) noexcept;
double exactLog(double x) noexcept;
double exactPow(double x, double y) noexcept;

/// When every value within `bound` of hi + lo rounds to one double, stores it
/// in `out` and returns true. Rounding is monotonic, so it is enough that the
/// two ends of the interval round alike; the ends are widened by a little
/// more than the error of forming them.
inline bool roundsAlike(double hi, double lo, double bound, double &out) noexcept
{
    if (bound == 0.0 && lo == 0.0) {
        out = hi; // a result known exactly
        return true;
    }
    const double widened = bound * (1.0 + 0x1p-30) + std::fabs(lo) * 0x1p-50 + 0x1p-1074;
    const double up = hi + (lo + widened);
    const double down = hi + (lo - widened);
    if (up != down)
        return false;
    out = up;
    return true;
}

/// roundsAlike for a normalized step (|lo| <= 2^-53 |hi|) whose bound is at
/// least 2^-80 |hi| and whose result is a normal double: its widening by
/// 2^-50 |lo| is under 2^-103 |hi| <= 2^-23 bound, so it is taken from the
/// bound, which is known before lo.
inline bool normalizedRoundsAlike(const Approx &a, double &out) noexcept
{
    const double widened = a.bound * (1.0 + 0x1p-22);
    const double up = a.hi + (a.lo + widened);
    const double down = a.hi + (a.lo - widened);
    out = up;
    return a.valid && up == down;
}

// The quick step is built twice where the processor may have a fused
// multiply-add (see correct_math_fma.cpp): each build has its own inline
// namespace, and correct_math.cpp picks one at run time.
#ifdef TALLYLEAF_MATH_FMA
#define TALLYLEAF_QUICK_STEP withFma
#else
#define TALLYLEAF_QUICK_STEP portable
#endif

/// A double-double value.
struct DD {
    double hi;
    double lo;
};

/// x = 2^k (1 + fraction 2^-52), for a finite x > 0, subnormals included.
struct Decomposed {
    int k;
    std::uint64_t fraction;
};

inline Decomposed decompose(double x) noexcept
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int k = 0;
    if (bits < (std::uint64_t{1} << 52)) { // subnormal: scale it up exactly
        bits = std::bit_cast<std::uint64_t>(x * 0x1p64);
        k = -64;
    }
    return {k + static_cast<int>(bits >> 52) - 1023, bits & ((std::uint64_t{1} << 52) - 1)};
}

inline namespace TALLYLEAF_QUICK_STEP {

// The quick steps, for finite arguments past the cases that the public
// functions settle first (see correct_math.cpp); the ...Rounded functions
// add the rounding test. sin, cos and tan take |x|,
// at least 2^-27; ln takes x > 0, not 1 nor infinite; pow takes a finite
// x > 0, not 1, and a finite y != 0. An exponent under -1021 asks for
// rounding to the spacing of the smallest doubles (see correct_math.cpp).
// logFirstApprox, cheaper and less precise, is tried before logApprox;
// logFirstRounded is it with the rounding test; powFirstApprox, built on
// logFirstApprox, is tried before powApprox, and powFirstRounded is it with
// the rounding test, for results that are normal doubles, infinite or 0.
Approx sinApprox(double ax) noexcept;
Approx cosApprox(double ax) noexcept;
Approx tanApprox(double ax) noexcept;
bool sinRounded(double ax, double &out) noexcept;
bool cosRounded(double ax, double &out) noexcept;
bool tanRounded(double ax, double &out) noexcept;
Approx logFirstApprox(double x) noexcept;
bool logFirstRounded(double x, double &out) noexcept;
Approx logApprox(double x) noexcept;
Approx powFirstApprox(double x, double y) noexcept;
bool powFirstRounded(double x, double y, double &out) noexcept;
Approx powApprox(double x, double y) noexcept;

/// x^y for x > 0 and y an integer from 1 to 128 (or a half from 0.5 to
/// 64.5 when sqrt(x) is a double), when x's odd part to the power y fits in
/// 128 bits and the result is a normal double: rounded from the exact
/// integer, which settles the ties that the quick step cannot.
bool integerPower(double x, double y, double &out) noexcept;

/// a + b exactly, for |a| >= |b| or a == 0.
inline DD fastTwoSum(double a, double b) noexcept
{
    const double s = a + b;
    return {s, b - (s - a)};
}

/// a + b exactly, for any a and b (Knuth).
inline DD twoSum(double a, double b) noexcept
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

/// a * b exactly, |a|, |b| < 2^995: by a fused multiply-add in the build
/// that has one, else by Dekker's method with Veltkamp's splitting. Both are
/// exact, so every processor gives the same bits.
inline DD twoProd(double a, double b) noexcept
{
#ifdef TALLYLEAF_MATH_FMA
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
#else
    constexpr double Splitter = 134217729.0; // 2^27 + 1
    const double ca = Splitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = Splitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
#endif
}

/// a * b within 2^-104 |a b|, normalized.
inline DD mul(DD a, DD b) noexcept
{
    const DD p = twoProd(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

/// a + b within 2^-104 (|a| + |b|), normalized.
inline DD add(DD a, DD b) noexcept
{
    const DD s = twoSum(a.hi, b.hi);
    return fastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

/// A logarithm and its absolute error.
struct Logarithm {
    DD value;
    double error;
};

/// z = y l and its error; or false, with the result in `settled`, past
/// either end of the doubles.
[[gnu::always_inline]] inline bool exponentOf(const Logarithm &l, double y, DD &z, double &zError, Approx &settled) noexcept
{
    const double zh = y * l.value.hi;
    // Past either end the result is settled: over 710 (with an error far
    // under 0.1), x^y > 2^1024; under -746, x^y < 2^-1076, which rounds to 0.
    if (zh > 710.0) {
        settled = {std::numeric_limits<double>::infinity(), 0.0, 0.0, 0, true};
        return false;
    }
    if (zh < -746.0) {
        settled = {0.0, 0.0, 0.0, 0, true};
        return false;
    }
    const DD yl = twoProd(y, l.value.hi); // |y| < 2^64 here, since |ln x| >= 2^-53
    z = fastTwoSum(yl.hi, yl.lo + y * l.value.lo);
    zError = std::fabs(y) * l.error + std::fabs(z.hi) * 0x1p-103;
    return true;
}

/// 2^k for -1022 <= k <= 1023.
inline double powerOfTwo(int k) noexcept
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

/// v 2^k exactly, for a result not below 2^-1022 and k <= 2046.
inline double scaled(double v, int k) noexcept
{
    return k > 1023 ? v * powerOfTwo(1023) * powerOfTwo(k - 1023) : v * powerOfTwo(k);
}

} // namespace TALLYLEAF_QUICK_STEP

#if defined(TALLYLEAF_FMA_QUICK_STEP) && !defined(TALLYLEAF_MATH_FMA)
/// The quick steps built with fused multiply-adds, for processors that have
/// them (`fmaAvailable`).
namespace withFma {
Approx sinApprox(double ax) noexcept;
Approx cosApprox(double ax) noexcept;
Approx tanApprox(double ax) noexcept;
bool sinRounded(double ax, double &out) noexcept;
bool cosRounded(double ax, double &out) noexcept;
bool tanRounded(double ax, double &out) noexcept;
Approx logFirstApprox(double x) noexcept;
bool logFirstRounded(double x, double &out) noexcept;
Approx logApprox(double x) noexcept;
Approx powFirstApprox(double x, double y) noexcept;
bool powFirstRounded(double x, double y, double &out) noexcept;
Approx powApprox(double x, double y) noexcept;
} // namespace withFma
#endif

} // namespace tallyleaf::math_detail
