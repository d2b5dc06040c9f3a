// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Exact values of sin, cos, tan, ln and pow rounded once to the nearest
// double, computed with MPFR at 300 bits and MPFR's own exponent range, apart
// from the program's math unit and its way of emulating doubles. A value
// within 2^-300 of a midpoint of two doubles could round twice wrong; none
// of these functions comes near that but at exact midpoints, which 300 bits
// hold exactly.

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace tallyleaf::test {

/// A number of 300 bits, freed when it goes.
class Big {
public:
    Big() { mpfr_init2(m_value, 300); }
    ~Big() { mpfr_clear(m_value); }
    Big(const Big &) = delete;
    Big &operator=(const Big &) = delete;
    mpfr_ptr get() { return m_value; }
    operator mpfr_ptr() { return m_value; }

private:
    mpfr_t m_value;
};

using MpfrUnary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

inline double referenceUnary(MpfrUnary f, double x)
{
    Big in, out;
    mpfr_set_d(in, x, MPFR_RNDN);
    f(out, in, MPFR_RNDN);
    return mpfr_get_d(out, MPFR_RNDN);
}

inline double referenceSin(double x) { return referenceUnary(mpfr_sin, x); }
inline double referenceCos(double x) { return referenceUnary(mpfr_cos, x); }
inline double referenceTan(double x) { return referenceUnary(mpfr_tan, x); }
inline double referenceLog(double x) { return referenceUnary(mpfr_log, x); }

inline double referencePow(double x, double y)
{
    Big bx, by, out;
    mpfr_set_d(bx, x, MPFR_RNDN);
    mpfr_set_d(by, y, MPFR_RNDN);
    mpfr_pow(out, bx, by, MPFR_RNDN);
    return mpfr_get_d(out, MPFR_RNDN);
}

/// Whether two results are the same double: NaN equals NaN, +0 differs
/// from -0.
inline bool sameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace tallyleaf::test
