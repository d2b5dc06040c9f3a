// SPDX-License-Identifier: GPL-3.0-or-later
// Written by scripts/gen-math-tables.py; do not edit.
#pragma once

#include <cstdint>

namespace tallyleaf::math_tables {

/// A value as an unevaluated sum of two doubles, hi nearest the value.
struct Pair {
    double hi;
    double lo;
};

/// 2/pi in binary, after one word of zeros: bit P, counted from the top of
/// word 0, has weight 2^-(P-63).
inline constexpr std::uint64_t TwoOverPiBits[24] = {
    0x0000000000000000ULL, 0xa2f9836e4e441529ULL, 0xfc2757d1f534ddc0ULL,
    0xdb6295993c439041ULL, 0xfe5163abdebbc561ULL, 0xb7246e3a424dd2e0ULL,
    0x06492eea09d1921cULL, 0xfe1deb1cb129a73eULL, 0xe88235f52ebb4484ULL,
    0xe99c7026b45f7e41ULL, 0x3991d639835339f4ULL, 0x9c845f8bbdf9283bULL,
    0x1ff897ffde05980fULL, 0xef2f118b5a0a6d1fULL, 0x6d367ecf27cb09b7ULL,
    0x4f463f669e5fea2dULL, 0x7527bac7ebe5f17bULL, 0x3d0739f78a5292eaULL,
    0x6bfb5fb11f8d5d08ULL, 0x56033046fc7b6babULL, 0xf0cfbc209af4361dULL,
    0xa9e391615ee61b08ULL, 0x6599855f14a06840ULL, 0x8dffd8804d732731ULL,
};

inline constexpr Pair HalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
inline constexpr double InvHalfPi = 0x1.45f306dc9c883p-1;
/// pi/2 as four doubles, the first three of 33 bits.
inline constexpr double HalfPiParts[4] = {0x1.921fb54400000p+0, 0x1.0b4611a600000p-34, 0x1.3198a2e000000p-69, 0x1.b839a252049c1p-104};
inline constexpr Pair Ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr Pair OneThird = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
/// ln(2)/128, and its inverse.
inline constexpr Pair Ln2Over128 = {0x1.62e42fefa39efp-8, 0x1.abc9e3b39803fp-63};
inline constexpr double InvLn2Over128 = 0x1.71547652b82fep+7;

/// Taylor coefficients, nearest doubles: (-1)^(n+1)/n for ln(1+r) from n = 4,
/// 1/n! for exp from n = 3, and those of sin(t) - t and cos(t) - 1.
inline constexpr double Log1pTail[7] = {-0x1.0000000000000p-2, 0x1.999999999999ap-3, -0x1.5555555555555p-3, 0x1.2492492492492p-3, -0x1.0000000000000p-3, 0x1.c71c71c71c71cp-4, -0x1.999999999999ap-4};
inline constexpr double ExpTail[5] = {0x1.5555555555555p-3, 0x1.5555555555555p-5, 0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13};
inline constexpr double SinTail[3] = {-0x1.5555555555555p-3, 0x1.1111111111111p-7, -0x1.a01a01a01a01ap-13};
inline constexpr double CosTail[3] = {-0x1.0000000000000p-1, 0x1.5555555555555p-5, -0x1.6c16c16c16c17p-10};

} // namespace tallyleaf::math_tables
