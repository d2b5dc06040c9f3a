// SPDX-License-Identifier: GPL-3.0-or-later
// The first, cheaper steps of ln and pow: most of them in double arithmetic,
// tried before the double-double steps of correct_math_log.cpp.
//
// x = 2^k m with m in [1, 2); i, m's fraction rounded to 8 bits, picks c
// near 1/m from a table of 257, and from i = 106 on (m >= 1.412) the table
// holds -ln(2c) and k is raised by one. Then ln x = k ln 2 + T + ln(1 + r)
// with T = -ln c (or -ln 2c) and r = m c - 1, |r| <= 1.001 2^-9 (the
// generator checks it). c = 1 for i = 0, and T = 0 for i = 256 (c = 1/2), so
// ln x just above or below 1 is ln(1 + r) alone and does not cancel.
//
// Exact parts: r = rh + rl exactly (m c = p + pl by an exact product, p - 1
// is exact since p is in [1/2, 2], and |p - 1| >= ulp(p) > |pl| unless
// p = 1, so fastTwoSum is exact); s = k Ln2hi + Thi is exact, both
// multiples of 2^-43 and |s| < 2^10 (|k| <= 1075); u + e2 = s + rh
// (fastTwoSum: |s| >= 0.34 > |rh| when k != 0, s = 0 for i = 0 and 256, and
// for the other i the generator checks |r| < |Thi|); q + ql = rh^2;
// v + e3 = u - q/2 (fastTwoSum: u = rh when s = 0, else |u| >= 2^-10 - 2^-18,
// the generator checks |ln x| > 2^-10 there, against |q/2| <= 2^-19).
// The result is v plus lo = (e2 + e3 - ql/2 + rl - rh rl + k Ln2lo + Tlo)
// + tail,
// tail = rh^3 (1/3 - rh/4 + ... - rh^5/8) in double, the polynomial by
// Estrin's scheme, which waits on fewer products than Horner's.
//
// Error bound, stated per call:
// - tail: the Taylor terms left out, from r^9/9, are under 2^-57 |r|^3
//   (|r| <= 1.001 2^-9); the coefficients are within 2^-53 of theirs; the
//   roundings (the polynomial's within 1.01 2^-53 of it, dominated by 1/3)
//   and the two products with rh and q, within 4.1 2^-53 of
//   |tail| <= 0.34 |rh|^3; rh for r in it, 2^-53 |rh|^3 (|rl| <= 2^-53 |rh|).
//   In all under 2^-51 |rh|^3.
// - the sum in lo: its first seven terms (e2, e3 under 2^-53 of |u|, |v|;
//   ql/2, rl, rh rl under 2^-52 |rh|; |Tlo| under 2^-44, and 0 when s = 0;
//   |k Ln2lo| under 2^-44 |k|) add to at most
//   M = 2^-50 (|s| + |rh|) + 2^-44 (|k| + 1), so their sum is within
//   6 2^-53 M; adding the tail rounds by at most 2^-53 |lo|, and
//   |lo| <= 1.01 M + 0.35 |rh|^3. When s != 0, |s| >= 2^-9.1 (the smallest
//   |Thi|, which the generator checks) and |k| <= 3 |s|, so
//   2^-44 (|k| + 1) <= 2^-34.9 |s|.
// - rl^2/2 and the rounding of rh rl: under 2^-104 |rh|.
// - the tables: Thi + Tlo within 2^-97 of T (0 when s = 0), Ln2hi + Ln2lo
//   within 2^-98 of ln 2, k Ln2lo rounded within 2^-98 |k|.
// Adding up, with |cube| = |rh q| within 2^-52 of |rh|^3:
// 2^-50.8 |rh|^3 + 2^-99.7 |rh| + 2^-84.9 |s|; stated
// 2^-50 |cube| + 2^-97 |rh| + 2^-84 |s|, from values known early, so that
// the bound waits on no other part of the sum. The tests check that the
// exact value lies within it.
//
// powFirstApprox, tried before powApprox, takes ln x from the first step of
// ln, normalized by fastTwoSum (exact: |lo| < |hi| there), with that step's
// bound as its error; z = y ln x within |y| bound + 2^-103 |z| (exponentOf,
// as in correct_math_log.cpp). Then e^z in mostly double arithmetic:
// j = round(z 128/ln 2), |j| <= 746 128/ln 2 < 2^17.1;
// a = z.hi - j L1 is exact (L1 = ln2/128 to 35 bits, so j L1 is exact, and
// within a factor 2 of z.hi when j != 0); w = wh + wl = a + (z.lo - j L2)
// by twoSum, |w| <= 2^-8.5. Its error: |j| 2^-97 for L1 + L2 against
// ln2/128, 2^-53 |j L2| <= 2^-78.9 and 2^-53 |z.lo - j L2| <= 2^-78.8 for
// the two roundings: under 2^-77.5 in all. e^w = 1 + wh + t with
// t = wl + wh^2 (1/2 + wh/6 + ... + wh^4/720) in double: the terms left out
// are under 2^-71.8, wh for w in the higher terms 2^-70.5, the roundings of
// t (|wh^2 P| <= 2^-17.9) 2^-69.4 and 2^-71, the coefficients 2^-72: in all
// under 2^-68.2 (with w's error, 2^-68). Then T (1 + wh + t), T = 2^(j/128)
// = Thi + Tlo within 2^-106: Thi wh = p + pl exactly, hi + e = Thi + p
// exactly (|Thi| >= 1 > |p|), lo = ((e + Tlo) + (pl + Tlo wh)) + Thi t,
// leaving out Tlo t (under 2^-70): the roundings of Thi t and of the sum
// (|e| <= 2^-52, |Thi t| <= 2^-16.9) are under 2^-69.9 and 2^-69.8, and T
// times e^w's error is under 2^-67: hi + lo is within 2^-66.3 of T e^w, in
// [0.99, 2.01], relatively. With z's error: |hi| (1.01 zError + 2^-66)
// after rounding up; stated |hi| (1.01 zError + 2^-65).
#include "engine/correct_math_detail.h"
#include "engine/correct_math_log_first_table.h"
#include "engine/correct_math_log_tables.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tallyleaf::math_detail {
inline namespace TALLYLEAF_QUICK_STEP {

namespace {

[[gnu::always_inline]] inline Approx firstStep(double x) noexcept
{
    using namespace math_tables;
    auto [k, fraction] = decompose(x);
    const int i = static_cast<int>((fraction + (std::uint64_t{1} << 43)) >> 44);
    k += i >= FirstHalveFrom ? 1 : 0;
    const double m = std::bit_cast<double>(fraction | (std::uint64_t{1023} << 52));
    const double *entry = FirstLog[i];
    const DD p = twoProd(m, entry[0]);
    const DD r = fastTwoSum(p.hi - 1.0, p.lo);
    const double kd = k;
    const double s = kd * FirstLn2.hi + entry[1]; // exact
    const DD u = fastTwoSum(s, r.hi);
    const DD q = twoProd(r.hi, r.hi);
    const DD v = fastTwoSum(u.hi, -0.5 * q.hi);
    const double h = r.hi;
    const double h2 = q.hi;
    const double *a = FirstLog1pTail;
    const double poly = ((a[0] + a[1] * h) + h2 * (a[2] + a[3] * h)) + (h2 * h2) * (a[4] + a[5] * h);
    const double cube = h * h2;
    // Summed as a tree, for a shorter wait; the bound below holds for any order.
    const double low = (u.lo + v.lo) + ((r.lo - h * r.lo - 0.5 * q.lo) + (kd * FirstLn2.lo + entry[2]));
    const double lo = low + cube * poly;
    const double bound = 0x1p-50 * std::fabs(cube) + 0x1p-97 * std::fabs(h) + 0x1p-84 * std::fabs(s);
    return {v.hi, lo, bound, 0, true};
}

} // namespace

Approx logFirstApprox(double x) noexcept
{
    return firstStep(x);
}

namespace {

[[gnu::always_inline]] inline Approx powFirstStep(double x, double y) noexcept
{
    using namespace math_tables;
    const Approx ln = firstStep(x);
    DD z;
    double zError;
    Approx settled;
    if (!exponentOf({fastTwoSum(ln.hi, ln.lo), ln.bound}, y, z, zError, settled))
        return settled;
    constexpr double Rounder = 0x1.8p52; // adding it rounds to an integer
    const double jd = (z.hi * InvLn2Over128 + Rounder) - Rounder;
    const int j = static_cast<int>(jd);
    const DD w = twoSum(z.hi - jd * FirstLn2Over128.hi, z.lo - jd * FirstLn2Over128.lo);
    const double g = w.hi;
    const double g2 = g * g;
    const double *c = FirstExpTail;
    const double t = w.lo + g2 * ((c[0] + c[1] * g) + g2 * ((c[2] + c[3] * g) + g2 * c[4]));
    const double th = ExpTable[j & 127].hi;
    const double tl = ExpTable[j & 127].lo;
    const DD p = twoProd(th, g);
    const DD hi = fastTwoSum(th, p.hi);
    const double lo = ((hi.lo + tl) + (p.lo + tl * g)) + th * t;
    return {hi.hi, lo, std::fabs(hi.hi) * (zError * 1.01 + 0x1p-65), j >> 7, true};
}

} // namespace

Approx powFirstApprox(double x, double y) noexcept
{
    return powFirstStep(x, y);
}

bool powFirstRounded(double x, double y, double &out) noexcept
{
    const Approx a = powFirstStep(x, y);
    if (a.bound == 0.0) { // past either end: infinity or 0
        out = a.hi;
        return true;
    }
    if (a.exponent < -1021)
        return false; // left to the next step, which rounds to subnormals
    // As roundsAlike, with its widening by 2^-50 |lo| taken from the bound,
    // so that it does not wait on lo: |lo| <= 2^-16.8, so 2^-50 |lo| is
    // under 2^-66.8 <= 0.29 2^-65 |hi| (|hi| >= 0.99), under 0.29 of the
    // bound.
    const double widened = a.bound * 1.3;
    const double up = a.hi + (a.lo + widened);
    const double down = a.hi + (a.lo - widened);
    out = scaled(up, a.exponent);
    return up == down;
}

bool logFirstRounded(double x, double &out) noexcept
{
    // roundsAlike without its cases for exact and subnormal results (ln x
    // is 0 for x = 1, where hi, lo and bound are 0, or at least 2^-54 in
    // magnitude), and with its widening by 2^-50 |lo| taken from the bound,
    // so that it does not wait on lo: from the bound's derivation,
    // 2^-50 |lo| <= 2^-50 (1.01 M + 0.35 |rh|^3) is under 0.35 of the
    // bound's term in |cube|, 0.54 of its term in |s| and 0.13 of its term
    // in |rh|, so under 0.54 of the bound.
    const Approx a = firstStep(x);
    const double widened = a.bound * 1.6;
    const double up = a.hi + (a.lo + widened);
    const double down = a.hi + (a.lo - widened);
    out = up;
    return up == down;
}

} // namespace TALLYLEAF_QUICK_STEP
} // namespace tallyleaf::math_detail
