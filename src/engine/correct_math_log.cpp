// SPDX-License-Identifier: GPL-3.0-or-later
// The quick step of ln and pow.
//
// ln: x = 2^k m with m in [1, 2); i = round((m - 1) 128) picks c near 1/m
// from a table, so that r = m c - 1, exact as a double-double, lies within
// 2^-8. Then ln x = k ln 2 + (-ln c) + ln(1 + r), and from i = 54 on
// (m > 1.41) the table holds -ln c - ln 2 and k is raised by one, so that
// the terms do not cancel for x just below 1. ln(1 + r) = r - r^2/2 + r^3/3
// in double-double plus r^4 (-1/4 + r/5 - ... - r^6/10) in double: the
// terms left out are under 2^-59 r^4, the double roundings under 2^-53 r^4.
// The double-double steps add under 2^-102 (|k ln 2| + |ln c| + |r|).
//
// pow: x^y = e^z with z = y ln x, whose error is |y| times that of ln x plus
// 2^-103 |z|. z = j ln2/128 + w with |w| <= 2^-8.5, and
// e^z = 2^(j div 128) 2^((j mod 128)/128) e^w, the middle factor from a
// table, e^w = 1 + w + w^2/2 in double-double plus w^3 (1/6 + ... + w^4/5040)
// in double (the rest is under 2^-83, the double roundings under 2^-79).
// With the table and the products: within 2^-76 of e^z, and e^z within
// 1.01 times z's error of x^y.
#include "engine/correct_math_detail.h"
#include "engine/correct_math_log_tables.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tallyleaf::math_detail {
inline namespace TALLYLEAF_QUICK_STEP {

namespace {

using namespace math_tables;

DD square(DD a) noexcept
{
    const DD p = twoProd(a.hi, a.hi);
    return fastTwoSum(p.hi, p.lo + 2.0 * a.hi * a.lo);
}

/// ln x for a finite x > 0.
Logarithm logarithm(double x) noexcept
{
    auto [k, fraction] = decompose(x);
    const int i = static_cast<int>((fraction + (std::uint64_t{1} << 44)) >> 45);
    if (i >= HalveFrom)
        ++k;
    const double m = std::bit_cast<double>(fraction | (std::uint64_t{1023} << 52));
    const DD p = twoProd(m, Recip[i]);
    const DD r = twoSum(p.hi - 1.0, p.lo); // p.hi is within 2^-7 of 1: exact
    const DD r2 = square(r);
    const DD r3 = mul(mul(r2, r), {OneThird.hi, OneThird.lo});
    const double r4 = r2.hi * r2.hi;
    const double h = r.hi;
    const double tail =
        r4 * (Log1pTail[0]
              + h * (Log1pTail[1]
                     + h * (Log1pTail[2] + h * (Log1pTail[3] + h * (Log1pTail[4] + h * (Log1pTail[5] + h * Log1pTail[6]))))));
    DD s = add(r, {-0.5 * r2.hi, -0.5 * r2.lo});
    s = add(s, r3);
    s = fastTwoSum(s.hi, s.lo + tail);
    const DD c{MinusLogRecip[i].hi, MinusLogRecip[i].lo};
    const double kd = k;
    const DD kp = twoProd(kd, Ln2.hi);
    const DD kLn2 = fastTwoSum(kp.hi, kp.lo + kd * Ln2.lo);
    const DD v = add(kLn2, add(c, s));
    const double error = 0x1p-102 * (std::fabs(kLn2.hi) + std::fabs(c.hi) + std::fabs(h)) + r4 * 0x1p-52;
    return {v, error};
}

Approx powFromLog(const Logarithm &l, double y) noexcept;

} // namespace

Approx logApprox(double x) noexcept
{
    const Logarithm l = logarithm(x);
    return {l.value.hi, l.value.lo, l.error, 0, true};
}

Approx powApprox(double x, double y) noexcept
{
    return powFromLog(logarithm(x), y);
}


namespace {


/// x^y from l = ln x, for powApprox's x and y.
Approx powFromLog(const Logarithm &l, double y) noexcept
{
    DD z;
    double zError;
    Approx settled;
    if (!exponentOf(l, y, z, zError, settled))
        return settled;

    constexpr double Rounder = 0x1.8p52; // adding it rounds to an integer
    const double jd = (z.hi * InvLn2Over128 + Rounder) - Rounder;
    const int j = static_cast<int>(jd);
    const DD jl = twoProd(jd, Ln2Over128.hi);
    const DD a = twoSum(z.hi, -jl.hi);
    const DD w = twoSum(a.hi, a.lo + z.lo - jl.lo - jd * Ln2Over128.lo);
    const DD w2 = square(w);
    const double g = w.hi;
    const double tail = g * w2.hi * (ExpTail[0] + g * (ExpTail[1] + g * (ExpTail[2] + g * (ExpTail[3] + g * ExpTail[4]))));
    DD s = add(w, {0.5 * w2.hi, 0.5 * w2.lo});
    s = fastTwoSum(s.hi, s.lo + tail);
    const DD ew = add({1.0, 0.0}, s);
    const DD t{ExpTable[j & 127].hi, ExpTable[j & 127].lo};
    const DD power = mul(t, ew); // in [0.99, 2.01]
    const int exponent = j >> 7; // floor(j / 128)
    return {power.hi, power.lo, std::fabs(power.hi) * (zError * 1.01 + 0x1p-76), exponent, true};
}

} // namespace

bool integerPower(double x, double y, double &out) noexcept
{
    if (y >= 0.5 && y <= 64.5 && std::trunc(2.0 * y) == 2.0 * y && std::trunc(y) != y) {
        // x^(n + 1/2) = sqrt(x)^(2n + 1) when sqrt(x) is a double.
        const double root = std::sqrt(x);
        const DD square = twoProd(root, root);
        return square.hi == x && square.lo == 0.0 && integerPower(root, 2.0 * y, out);
    }
    if (!(y >= 1.0 && y <= 128.0 && std::trunc(y) == y))
        return false;
    const int n = static_cast<int>(y);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    long long e = (biased == 0 ? 1 : biased) - 1075;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (std::bit_width(m) * n > 128)
        return false;
    // m^n exactly, then rounded to 53 bits, ties to even.
    __extension__ typedef unsigned __int128 U128;
    U128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= m;
    const int top = 128 - (static_cast<std::uint64_t>(p >> 64) != 0 ? std::countl_zero(static_cast<std::uint64_t>(p >> 64))
                                                                     : 64 + std::countl_zero(static_cast<std::uint64_t>(p)));
    const int shift = top > 53 ? top - 53 : 0;
    U128 kept = p >> shift;
    if (shift > 0) {
        const U128 rest = p & ((U128{1} << shift) - 1);
        const U128 half = U128{1} << (shift - 1);
        if (rest > half || (rest == half && (kept & 1) != 0))
            ++kept;
    }
    const long long exponent = e * n + shift;
    const auto v = static_cast<double>(static_cast<std::uint64_t>(kept)); // at most 2^53: exact
    // Normal results only: the top bit of kept * 2^exponent in [-1022, 1023].
    const long long lead = exponent + std::bit_width(static_cast<std::uint64_t>(kept)) - 1;
    if (lead < -1022 || lead > 1023)
        return false;
    out = exponent >= -1022 ? v * powerOfTwo(static_cast<int>(exponent))
                            : v * 0x1p-53 * powerOfTwo(static_cast<int>(exponent + 53));
    return true;
}

} // namespace TALLYLEAF_QUICK_STEP
} // namespace tallyleaf::math_detail
