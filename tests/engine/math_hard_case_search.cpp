// SPDX-License-Identifier: GPL-3.0-or-later
// Searches arguments of the kinds users type whose exact sin, cos, tan, ln or
// pow lies nearest a midpoint of two doubles, the cases that a rounding test
// must send to the exact step, and writes them as math_hard_cases.h.
//
// Usage: math_hard_case_search TRIES [LOG2_DISTANCE] > tests/engine/math_hard_cases.h
//
// The quick step's double-double value, good to about 2^-100, screens each
// argument; MPFR at 300 bits confirms the ones within 2^LOG2_DISTANCE units
// in the last place (default -22) of a midpoint; the 12 nearest of each
// function and kind, without repeats, go in the table.

#include "engine/correct_math_detail.h"

#include "math_reference.h"
#include "math_samples.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace tallyleaf;
using namespace tallyleaf::test;

namespace {

/// How far hi + lo lies from the midpoint on its side of hi, in units of the
/// gap on that side.
double midpointDistance(double hi, double lo)
{
    if (lo == 0.0 || !std::isfinite(hi))
        return 0.5;
    const double gap = std::fabs(std::nextafter(hi, lo > 0.0 ? INFINITY : -INFINITY) - hi);
    return std::fabs(gap / 2 - std::fabs(lo)) / gap;
}

/// The same for the exact value at 300 bits.
double exactMidpointDistance(mpfr_ptr exact)
{
    const double nearest = mpfr_get_d(exact, MPFR_RNDN);
    Big rest;
    mpfr_sub_d(rest, exact, nearest, MPFR_RNDN);
    return midpointDistance(nearest, mpfr_get_d(rest, MPFR_RNDN));
}

struct Searched {
    const char *name;
    math_detail::Approx (*approx)(double x, double y);
    int (*exact)(mpfr_ptr out, double x, double y);
    const std::vector<SampleKind> &kinds;
};

template <math_detail::Approx (*F)(double)> math_detail::Approx onMagnitude(double x, double)
{
    const double ax = std::fabs(x);
    return ax >= 0x1p-27 && std::isfinite(ax) ? F(ax) : math_detail::Approx{};
}

template <MpfrUnary F> int exactOf(mpfr_ptr out, double x, double)
{
    Big in;
    mpfr_set_d(in, x, MPFR_RNDN);
    return F(out, in, MPFR_RNDN);
}

int exactPower(mpfr_ptr out, double x, double y)
{
    Big bx, by;
    mpfr_set_d(bx, x, MPFR_RNDN);
    mpfr_set_d(by, y, MPFR_RNDN);
    return mpfr_pow(out, bx, by, MPFR_RNDN);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: math_hard_case_search TRIES [LOG2_DISTANCE]\n");
        return 2;
    }
    const unsigned long long tries = std::strtoull(argv[1], nullptr, 10);
    const double limit = std::ldexp(1.0, argc > 2 ? std::atoi(argv[2]) : -22);
    const std::vector<Searched> searched = {
        {"sin", onMagnitude<math_detail::sinApprox>, exactOf<mpfr_sin>, angleKinds()},
        {"cos", onMagnitude<math_detail::cosApprox>, exactOf<mpfr_cos>, angleKinds()},
        {"tan", onMagnitude<math_detail::tanApprox>, exactOf<mpfr_tan>, angleKinds()},
        {"ln", [](double x, double) { return x > 0.0 && x != 1.0 && std::isfinite(x) ? math_detail::logApprox(x) : math_detail::Approx{}; },
         exactOf<mpfr_log>, logKinds()},
        {"pow", [](double x, double y) {
             return x > 0.0 && x != 1.0 && std::isfinite(y) && y != 0.0 ? math_detail::powApprox(x, y) : math_detail::Approx{};
         },
         exactPower, powerKinds()},
    };
    std::printf("// SPDX-License-Identifier: GPL-3.0-or-later\n#pragma once\n\n");
    std::printf("// Written by math_hard_case_search %s %s: arguments whose exact value lies\n",
                argv[1], argc > 2 ? argv[2] : "-22");
    std::printf("// within 2^%d units in the last place of a midpoint (each line gives the\n",
                static_cast<int>(std::log2(limit)));
    std::printf("// distance MPFR found), and exact ties.\n\nnamespace tallyleaf::test {\n\n");
    std::printf("struct HardCase {\n    const char *function;\n    double x;\n    double y;\n};\n\n");
    std::printf("inline constexpr HardCase HardCases[] = {\n");
    Random random(1074);
    for (const Searched &s : searched) {
        std::map<std::pair<double, double>, std::pair<double, const char *>> found; // by argument

        for (const SampleKind &kind : s.kinds) {
            for (unsigned long long i = 0; i < tries / s.kinds.size(); ++i) {
                double x = 0.0, y = 0.0;
                kind.draw(random, x, y);
                const math_detail::Approx a = s.approx(std::fabs(x), y); // pow's sign comes after

                if (!a.valid || midpointDistance(a.hi, a.lo) > 4 * limit)
                    continue;
                Big exact;
                s.exact(exact, std::fabs(x), y);
                mpfr_mul_2si(exact, exact, -a.exponent, MPFR_RNDN);
                const double distance = exactMidpointDistance(exact);
                if (distance <= limit)
                    found[{x, y}] = {distance, kind.name};
            }
        }
        std::multimap<double, std::string> nearest;
        for (const auto &[argument, what] : found) {
            char line[200];
            std::snprintf(line, sizeof line, "    {\"%s\", %a, %a}, // %s, %s\n", s.name, argument.first,
                          argument.second, what.second,
                          what.first > 0 ? ("2^" + std::to_string(std::lround(std::log2(what.first)))).c_str()
                                         : "a tie");
            nearest.emplace(what.first, line);
        }
        std::map<std::string, int> kept; // by kind
        for (const auto &[distance, line] : nearest) {
            const std::string kind = line.substr(line.find("// ") + 3, line.rfind(", ") - line.find("// ") - 3);
            if (++kept[kind] <= 12)
                std::printf("%s", line.c_str());
        }
    }
    // Ties at the ends of the range.
    for (const char *tie : {"10, 23", "0x1p-1, 1075", "2, -1075"})
        std::printf("    {\"pow\", %s}, // a tie\n", tie);
    std::printf("};\n\n} // namespace tallyleaf::test\n");
    return 0;
}
