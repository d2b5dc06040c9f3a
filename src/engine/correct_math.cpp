// SPDX-License-Identifier: GPL-3.0-or-later
// Each function settles special and tiny arguments, tries the quick step,
// and calls the exact step when the quick step's interval holds a rounding
// boundary (the midpoint of two doubles): Ziv's strategy.
#include "engine/correct_math.h"

#include "engine/correct_math_detail.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

namespace tallyleaf {

using namespace math_detail;

namespace {

std::atomic<std::uint64_t> fallbacks{0};

/// The quick steps this processor runs fastest: all give the same bits.
struct QuickSteps {
    bool (*sin)(double, double &) noexcept;
    bool (*cos)(double, double &) noexcept;
    bool (*tan)(double, double &) noexcept;
    bool (*logFirst)(double, double &) noexcept;
    Approx (*log)(double) noexcept;
    bool (*powFirst)(double, double, double &) noexcept;
    Approx (*pow)(double, double) noexcept;
};

[[gnu::always_inline]] inline const QuickSteps &quick() noexcept
{
#ifdef TALLYLEAF_FMA_QUICK_STEP
    // The processor's features are read here, so that a call from another
    // object's constructor finds them too.
    static const QuickSteps steps =
        (__builtin_cpu_init(), __builtin_cpu_supports("fma"))
            ? QuickSteps{withFma::sinRounded, withFma::cosRounded, withFma::tanRounded, withFma::logFirstRounded,
                         withFma::logApprox, withFma::powFirstRounded, withFma::powApprox}
            : QuickSteps{sinRounded, cosRounded, tanRounded, logFirstRounded, logApprox, powFirstRounded, powApprox};
#else
    static const QuickSteps steps{sinRounded,       cosRounded,      tanRounded, logFirstRounded,
                                  logApprox,       powFirstRounded, powApprox};
#endif
    return steps;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

/// Below this magnitude sin(x) and tan(x) round to x and cos(x) to 1: the
/// next term, x^3/6, x^3/3 or x^2/2, is under 2^-54 of the result, less
/// than half the gap to the neighbouring double on either side.
constexpr double Tiny = 0x1p-27;

/// Rounding to a multiple of 2^-1074, the spacing of doubles under
/// 2^-1021: in units of 2^-1074 the value is u = hi + lo (scaled exactly),
/// and every value within the bound of u rounds to the integer n nearest
/// u.hi when |u - n| plus the bound stays under 1/2 (with room for the
/// rounding of u.hi - n + u.lo, which is under 2^-54).
bool roundedBelowNormal(const Approx &a, double &out) noexcept
{
    const double scale = powerOfTwo(a.exponent + 1074); // the exponent is -1077 at least
    const double uh = a.hi * scale;
    if (!(uh < 0x1p53 - 2.0))
        return false;
    double n = std::nearbyint(uh);
    double f = (uh - n) + a.lo * scale; // uh - n is exact
    if (std::fabs(f) > 0.5) { // uh was a half: lo tells the side
        n += f > 0.0 ? 1.0 : -1.0;
        f -= f > 0.0 ? 1.0 : -1.0; // exact, between 1/2 and 1 in magnitude
    }
    if (std::fabs(f) + a.bound * scale * (1.0 + 0x1p-30) + 0x1p-50 >= 0.5)
        return false;
    out = n * 0x1p-1074; // exact: a multiple of 2^-1074 below 2^-1021
    return true;
}

/// Whether the quick step rounds; its double in `out` if so.
[[gnu::always_inline]] inline bool rounded(const Approx &a, double &out) noexcept
{
    if (!a.valid)
        return false;
    if (a.exponent < -1021)
        return roundedBelowNormal(a, out);
    if (!roundsAlike(a.hi, a.lo, a.bound, out))
        return false;
    out = scaled(out, a.exponent); // exact: the result is not below 2^-1022
    return true;
}

/// The quick step's double when it rounds, else the exact step's.
template <typename Exact>
[[gnu::always_inline]] inline double settleRounded(bool (*quick)(double, double &) noexcept, Exact exact,
                                                   double ax) noexcept
{
    double out;
    if (quick(ax, out))
        return out;
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    return exact(ax);
}

/// Likewise, for a quick step that gives its Approx.
template <typename Exact, typename... Args>
[[gnu::always_inline]] inline double settle(const Approx &a, Exact exact, Args... args) noexcept
{
    double out;
    if (rounded(a, out))
        return out;
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    return exact(args...);
}

/// Whether y, finite, is an odd integer.
bool isOddInteger(double y) noexcept
{
    return std::fabs(y) < 0x1p53 && std::trunc(y) == y && std::fmod(y, 2.0) != 0.0;
}

bool isInteger(double y) noexcept { return std::trunc(y) == y; }

/// pow for x or y infinite or zero, as C's Annex F gives it (y != 0, x != 1,
/// neither NaN).
double specialPow(double x, double y) noexcept
{
    const bool odd = std::isfinite(y) && isOddInteger(y);
    if (x == 0.0) {
        if (y < 0.0)
            return odd ? std::copysign(Infinity, x) : Infinity;
        return odd ? x : 0.0;
    }
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0)
            return 1.0;
        return (ax < 1.0) == (y < 0.0) ? Infinity : 0.0;
    }
    // x is infinite.
    if (x < 0.0) {
        if (y < 0.0)
            return odd ? -0.0 : 0.0;
        return odd ? -Infinity : Infinity;
    }
    return y < 0.0 ? 0.0 : Infinity;
}

} // namespace

double correctSin(double x) noexcept
{
    const double ax = std::fabs(x);
    if (!(ax >= Tiny))
        return ax < Tiny ? x : NaN; // NaN for NaN itself
    if (ax == Infinity)
        return NaN;
    return std::copysign(1.0, x) * settleRounded(quick().sin, exactSin, ax);
}

double correctCos(double x) noexcept
{
    const double ax = std::fabs(x);
    if (!(ax >= Tiny))
        return ax < Tiny ? 1.0 : NaN;
    if (ax == Infinity)
        return NaN;
    return settleRounded(quick().cos, exactCos, ax);
}

double correctTan(double x) noexcept
{
    const double ax = std::fabs(x);
    if (!(ax >= Tiny))
        return ax < Tiny ? x : NaN;
    if (ax == Infinity)
        return NaN;
    return std::copysign(1.0, x) * settleRounded(quick().tan, exactTan, ax);
}

double correctLog(double x) noexcept
{
    // Positive normal numbers first: the first step takes them all.
    constexpr std::uint64_t smallest = std::uint64_t{1} << 52;
    if (std::bit_cast<std::uint64_t>(x) - smallest < (std::uint64_t{2046} << 52)) {
        double out;
        if (quick().logFirst(x, out))
            return out;
    }
    if (!(x > 0.0))
        return x == 0.0 ? -Infinity : NaN; // NaN for x < 0 and NaN
    if (x == Infinity)
        return Infinity;
    if (x == 1.0)
        return 0.0;
    return settle(quick().log(x), exactLog, x);
}

double correctPow(double x, double y) noexcept
{
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return NaN;
    if (x == 0.0 || std::isinf(x) || std::isinf(y))
        return specialPow(x, y);
    if (x < 0.0 && !isInteger(y))
        return NaN;
    const double ax = std::fabs(x);
    const double sign = x < 0.0 && isOddInteger(y) ? -1.0 : 1.0;
    if (ax == 1.0)
        return sign; // -1 to an integer power
    double out;
    if (quick().powFirst(ax, y, out) || rounded(quick().pow(ax, y), out) || integerPower(ax, y, out))
        return sign * out;
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    return sign * exactPow(ax, y);
}

std::uint64_t correctMathFallbacks() noexcept
{
    return fallbacks.load(std::memory_order_relaxed);
}

} // namespace tallyleaf
