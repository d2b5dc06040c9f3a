// SPDX-License-Identifier: GPL-3.0-or-later
// The quick step of sin, cos and tan.
//
// Reduction: |x| = (k + f) * pi/2 with k an integer and |f| <= 1/2. For
// |x| < pi/4, k = 0 and r = x exactly. Otherwise f comes from x * 2/pi in
// 128-bit integer arithmetic with a window of 192 bits of 2/pi that starts
// where the bits stop mattering modulo 4 (Payne and Hanek's method), so that
// every double, up to 2^1024, is reduced alike. The error of f is below
// 2^-126 (the dropped product bits and the rest of 2/pi), so that of
// r = f * pi/2 below 2^-125 plus 2^-103 |r| from the double-double product.
//
// Evaluation: r = a + t with a = i/512 from the table and |t| <= 2^-10,
//   sin(a + t) = sin a + cos a * t + sin a * (cos t - 1) + cos a * (sin t - t)
//   cos(a + t) = cos a - sin a * t + cos a * (cos t - 1) - sin a * (sin t - t)
// with the first two terms in double-double and the corrections, under
// 2^-21 of the result, in double from their Taylor series (the terms left
// out are under 2^-86 of the result). Their four or five roundings give at
// most 4.5 * 2^-53 * t^2 <= 2^-70.8 of sin (for i >= 1, sin a <= 2.3 sin r
// since |t| <= a/2; for i = 0 the correction is sin t - t alone) and 2^-71.5
// of cos (>= 0.7); with the table's and the double-double steps' 2^-103,
// both stay under 2^-70 of the result. tan = sin / cos, or -cos / sin, adds
// one double-double division: under 2^-69.
#include "engine/correct_math_detail.h"
#include "engine/correct_math_sincos_table.h"
#include "engine/correct_math_tables.h"

#include <cmath>
#include <cstdint>

namespace tallyleaf::math_detail {
inline namespace TALLYLEAF_QUICK_STEP {

namespace {

using namespace math_tables;
__extension__ typedef unsigned __int128 U128; // GCC and Clang, on every 64-bit target

constexpr double SinCosError = 0x1p-70;
constexpr double TanError = 0x1p-69;
constexpr double ReductionError = 0x1p-125; // absolute, on r

struct Reduced {
    DD r;         // in [-pi/4, pi/4], with the sign of f
    unsigned k;   // the quadrant, modulo 4
    double error; // absolute bound on r's error
    bool valid;
};

/// The 64 bits of 2/pi starting at bit P of the table (see its layout).
std::uint64_t bitsAt(int word, int shift, int k) noexcept
{
    if (shift == 0)
        return TwoOverPiBits[word + k];
    return (TwoOverPiBits[word + k] << shift) | (TwoOverPiBits[word + k + 1] >> (64 - shift));
}

/// Cody and Waite's reduction for pi/4 <= ax < 2^20: k < 2^20, so k times
/// each of the first three parts of pi/2 is exact; ax - k C1 is exact
/// (the two lie within a factor 2), the next two subtractions are exact
/// sums, and what is left, k C4 (under 2^-78) and the low parts, adds under
/// 2^-130 plus 2^-104 |r|; the parts stop 2^-152 short of pi/2, k times
/// that is under 2^-131.
[[gnu::always_inline]] inline Reduced reduceModerate(double ax) noexcept
{
    constexpr double Rounder = 0x1.8p52; // adding it rounds to an integer
    const double k = (ax * InvHalfPi + Rounder) - Rounder;
    const double r0 = ax - k * HalfPiParts[0];
    const DD s1 = twoSum(r0, -k * HalfPiParts[1]);
    const DD s2 = twoSum(s1.hi, -k * HalfPiParts[2]);
    const DD r = twoSum(s2.hi, (s1.lo + s2.lo) - k * HalfPiParts[3]);
    return {r, static_cast<unsigned>(static_cast<std::int64_t>(k)) & 3, ReductionError, true};
}

/// Payne and Hanek's reduction, for ax >= 2^20.
Reduced reduceHuge(double ax) noexcept
{
    // ax = m * 2^e, m of 53 bits; ax * 2/pi / 4 = m * 2^(e-2) * sum b_i 2^-i,
    // where the bits b_i with i <= e - 2 give whole numbers: the window
    // starts at b_(e-1), which is bit e + 62 of the table.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(ax);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>(bits >> 52) - 1075;
    const int start = e + 62; // >= 9, since ax >= 0.78
    const int word = start >> 6;
    const int shift = start & 63;
    const std::uint64_t c2 = bitsAt(word, shift, 0);
    const std::uint64_t c1 = bitsAt(word, shift, 1);
    const std::uint64_t c0 = bitsAt(word, shift, 2);
    // m * (c2:c1:c0) modulo 2^192, less its lowest 64 bits: the fraction
    // of ax * 2/pi / 4, too small by under 2^-128 + 2^-139.
    const U128 p0 = static_cast<U128>(m) * c0;
    const U128 p1 = static_cast<U128>(m) * c1;
    const std::uint64_t p2 = m * c2;
    const std::uint64_t mid = static_cast<std::uint64_t>(p0 >> 64);
    const std::uint64_t w1 = mid + static_cast<std::uint64_t>(p1);
    const std::uint64_t w2 = static_cast<std::uint64_t>(p1 >> 64) + p2 + (w1 < mid ? 1 : 0);
    const U128 v = (static_cast<U128>(w2) << 64) | w1;
    unsigned k = static_cast<unsigned>(w2 >> 62);
    U128 frac = v << 2; // f in units of 2^-128, to be rounded to [-1/2, 1/2)
    bool negative = false;
    if (frac >> 127) {
        ++k;
        frac = -frac;
        negative = true;
    }
    if (frac == 0)
        return {{0.0, 0.0}, 0, 0.0, false};
    // frac as a double-double: its top 53 bits and the next 53.
    const std::uint64_t top = static_cast<std::uint64_t>(frac >> 64);
    const int lead = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(static_cast<std::uint64_t>(frac));
    frac <<= lead;
    const double hi = static_cast<double>(static_cast<std::uint64_t>(frac >> 75)) * powerOfTwo(75 - 128 - lead);
    const double lo = static_cast<double>(static_cast<std::uint64_t>(frac >> 22) & ((std::uint64_t{1} << 53) - 1))
                      * powerOfTwo(22 - 128 - lead);
    DD r = mul({hi, lo}, {HalfPi.hi, HalfPi.lo});
    if (negative)
        r = {-r.hi, -r.lo};
    return {r, k & 3, ReductionError, true};
}

[[gnu::always_inline]] inline Reduced reduce(double ax) noexcept
{
    if (ax < 0.78539816339744828) // under pi/4 (which is 0.78539816339744830...)
        return {{ax, 0.0}, 0, 0.0, true};
    if (ax < 0x1p20)
        return reduceModerate(ax);
    return reduceHuge(ax);
}

/// sin r (cosine 0) or cos r (cosine 1) for |r| <= pi/4 (and a hair),
/// within 2^-70 of itself. Signs and the choice of function are products,
/// not branches: both go either way at random from one call to the next.
[[gnu::always_inline]] inline DD sineOrCosine(DD r, unsigned cosine) noexcept
{
    const double sign = std::copysign(1.0, r.hi);
    const double rh = r.hi * sign;
    const int i = static_cast<int>(rh * 512.0 + 0.5);
    const double *row = SinCosTable[i];
    // t = t.hi + t.lo, not renormalized (t.hi is exact): the product with t
    // below takes both parts, the corrections t rounded to a double.
    const DD t{rh - i * (1.0 / 512.0), r.lo * sign};
    const double tt = t.hi + t.lo;
    const double t2 = tt * tt;
    const double sinTail = tt * t2 * (SinTail[0] + t2 * (SinTail[1] + t2 * SinTail[2]));
    const double cosTail = t2 * (CosTail[0] + t2 * (CosTail[1] + t2 * CosTail[2]));
    // sin(a + t) = sin a + cos a (t + sinTail) + sin a cosTail, and
    // cos(a + t) = cos a - sin a (t + sinTail) + cos a cosTail.
    const double qSign = 1.0 - 2.0 * cosine;
    const DD p{row[2 * cosine], row[2 * cosine + 1]};
    const DD q{row[2 - 2 * cosine] * qSign, row[3 - 2 * cosine] * qSign};
    const DD qt = twoProd(q.hi, t.hi); // and q.hi t.lo + q.lo t.hi below
    DD v = twoSum(p.hi, qt.hi);
    v = fastTwoSum(v.hi, v.lo + p.lo + (qt.lo + (q.hi * t.lo + q.lo * t.hi)) + (p.hi * cosTail + q.hi * sinTail));
    // The sine takes r's sign; the cosine is even.
    const double outSign = sign + (1.0 - sign) * cosine;
    return {v.hi * outSign, v.lo * outSign};
}

/// a / b within 2^-103 of itself.
DD divide(DD a, DD b) noexcept
{
    const double q1 = a.hi / b.hi;
    const DD p = twoProd(q1, b.hi);
    const double rest = ((a.hi - p.hi) - p.lo + a.lo) - q1 * b.lo;
    return fastTwoSum(q1, rest / b.hi);
}

Approx approx(DD v, double bound) noexcept
{
    return {v.hi, v.lo, bound, 0, true};
}

/// sin |x| for shift 0, cos |x| = sin(|x| + pi/2) for shift 1.
[[gnu::always_inline]] inline Approx sineShifted(double ax, unsigned shift) noexcept
{
    const Reduced red = reduce(ax);
    if (!red.valid)
        return {};
    const unsigned k = red.k + shift;
    const DD v = sineOrCosine(red.r, k & 1);
    const double sign = 1.0 - static_cast<double>(k & 2);
    const DD s{v.hi * sign, v.lo * sign};
    return approx(s, std::fabs(s.hi) * SinCosError + red.error);
}

} // namespace

Approx sinApprox(double ax) noexcept { return sineShifted(ax, 0); }
Approx cosApprox(double ax) noexcept { return sineShifted(ax, 1); }

namespace {

[[gnu::always_inline]] inline Approx tangent(double ax) noexcept
{
    const Reduced red = reduce(ax);
    if (!red.valid)
        return {};
    const DD pair[2] = {sineOrCosine(red.r, 0), sineOrCosine(red.r, 1)};
    const unsigned odd = red.k & 1;
    const DD q = divide(pair[odd], pair[1 - odd]);
    const double sign = 1.0 - 2.0 * odd;
    const DD t{q.hi * sign, q.lo * sign};
    // An error e in r moves tan r by e (1 + tan^2 r) and cot r by
    // e (1 + cot^2 r): relative to the result, e / |sin r cos r| < 2.3 e / |r|.
    const double relative = TanError + 2.3 * red.error / std::fabs(red.r.hi);
    return approx(t, std::fabs(t.hi) * relative);
}

} // namespace

Approx tanApprox(double ax) noexcept { return tangent(ax); }

// The results are normalized by fastTwoSum (and a sign), their bounds at
// least 2^-70 of them, and sin, cos and tan of a double at least 2^-27 are
// normal doubles.
bool sinRounded(double ax, double &out) noexcept { return normalizedRoundsAlike(sineShifted(ax, 0), out); }
bool cosRounded(double ax, double &out) noexcept { return normalizedRoundsAlike(sineShifted(ax, 1), out); }
bool tanRounded(double ax, double &out) noexcept { return normalizedRoundsAlike(tangent(ax), out); }

} // namespace TALLYLEAF_QUICK_STEP
} // namespace tallyleaf::math_detail
