// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tallyleaf {

// sin, cos, tan, the natural logarithm and pow, each returning the double
// nearest the exact value (ties to even) for every double argument, so that
// every platform gives the same bits. Special arguments give what C's
// functions give: NaN for sin(inf), -inf for log(0), the Annex F values of
// pow, and so on.

double correctSin(double x) noexcept;
double correctCos(double x) noexcept;
double correctTan(double x) noexcept;
double correctLog(double x) noexcept;
double correctPow(double x, double y) noexcept;

/// How many calls, in all threads since the start, the quick first step
/// could not round and the exact second step answered.
std::uint64_t correctMathFallbacks() noexcept;

} // namespace tallyleaf
