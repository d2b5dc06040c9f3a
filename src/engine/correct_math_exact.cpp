// SPDX-License-Identifier: GPL-3.0-or-later
// The exact step: MPFR computes each function rounded once to 53 bits, with
// the exponent range of doubles, so that results below 2^-1022 are rounded
// to the subnormal grid in that one rounding and results past the largest
// double become infinite, as the double itself would round.
#include "engine/correct_math_detail.h"

#include <mpfr.h>

namespace tallyleaf::math_detail {

namespace {

/// The exponent range of doubles in MPFR's terms (a value is 0.1xxx * 2^e):
/// 2^-1074 = 0.1 * 2^-1073, and every double lies below 0.1 * 2^1025. The
/// caller's range is put back when the object goes.
class DoubleRange {
public:
    DoubleRange() noexcept : m_emin(mpfr_get_emin()), m_emax(mpfr_get_emax())
    {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
    }
    ~DoubleRange()
    {
        mpfr_set_emin(m_emin);
        mpfr_set_emax(m_emax);
    }
    DoubleRange(const DoubleRange &) = delete;
    DoubleRange &operator=(const DoubleRange &) = delete;

private:
    mpfr_exp_t m_emin;
    mpfr_exp_t m_emax;
};

/// Numbers of 53 bits, freed when the object goes.
template <int Count> class Doubles {
public:
    Doubles() noexcept
    {
        for (mpfr_t &v : m_values)
            mpfr_init2(v, 53);
    }
    ~Doubles()
    {
        for (mpfr_t &v : m_values)
            mpfr_clear(v);
    }
    Doubles(const Doubles &) = delete;
    Doubles &operator=(const Doubles &) = delete;
    mpfr_ptr operator[](int i) noexcept { return m_values[i]; }

private:
    mpfr_t m_values[Count];
};

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

double exactUnary(Unary f, double x) noexcept
{
    const DoubleRange range;
    Doubles<2> v;
    mpfr_set_d(v[0], x, MPFR_RNDN); // exact: 53 bits hold every double
    int ternary = f(v[1], v[0], MPFR_RNDN);
    ternary = mpfr_check_range(v[1], ternary, MPFR_RNDN);
    mpfr_subnormalize(v[1], ternary, MPFR_RNDN);
    return mpfr_get_d(v[1], MPFR_RNDN); // exact: the value is a double now
}

} // namespace

double exactSin(double x) noexcept { return exactUnary(mpfr_sin, x); }
double exactCos(double x) noexcept { return exactUnary(mpfr_cos, x); }
double exactTan(double x) noexcept { return exactUnary(mpfr_tan, x); }
double exactLog(double x) noexcept { return exactUnary(mpfr_log, x); }

double exactPow(double x, double y) noexcept
{
    const DoubleRange range;
    Doubles<3> v;
    mpfr_set_d(v[0], x, MPFR_RNDN);
    mpfr_set_d(v[1], y, MPFR_RNDN);
    int ternary = mpfr_pow(v[2], v[0], v[1], MPFR_RNDN);
    ternary = mpfr_check_range(v[2], ternary, MPFR_RNDN);
    mpfr_subnormalize(v[2], ternary, MPFR_RNDN);
    return mpfr_get_d(v[2], MPFR_RNDN);
}

} // namespace tallyleaf::math_detail
