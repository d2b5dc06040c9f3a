// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Arguments of the kinds that users type, drawn from a seeded generator, for
// the tests and benchmarks of the correctly rounded functions.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace tallyleaf::test {

using Random = std::mt19937_64;

/// A kind of argument: its name and how to draw one (y is 0 for the
/// functions of one argument).
struct SampleKind {
    const char *name;
    void (*draw)(Random &, double &x, double &y);
};

inline double uniform(Random &random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

inline long long whole(Random &random, long long low, long long high)
{
    return std::uniform_int_distribution<long long>(low, high)(random);
}

/// A decimal as typed: up to `digits` digits, of which up to `decimals`
/// after the point, read as the program reads it (nearest double).
inline double typedDecimal(Random &random, int digits, int decimals)
{
    const int count = static_cast<int>(whole(random, 1, digits));
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>('0' + whole(random, i == 0 ? 1 : 0, 9));
    const int point = static_cast<int>(whole(random, 0, decimals < count ? decimals : count));
    if (point > 0)
        text.insert(text.size() - static_cast<std::size_t>(point), ".");
    return std::strtod(text.c_str(), nullptr);
}

/// Any finite double of either sign, its exponent drawn evenly.
inline double anyDouble(Random &random)
{
    for (;;) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            return v;
    }
}

/// About 10^e with e in [low, high], a typed mantissa.
inline double powerOfTen(Random &random, int low, int high)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*fe%lld", static_cast<int>(whole(random, 0, 12)), uniform(random, 1.0, 10.0),
                  whole(random, low, high));
    return std::strtod(text, nullptr);
}

inline double randomSign(Random &random, double v)
{
    return (random() & 1) ? -v : v;
}

inline const std::vector<SampleKind> &angleKinds()
{
    static const std::vector<SampleKind> kinds = {
        {"typed decimals", [](Random &r, double &x, double &) { x = randomSign(r, typedDecimal(r, 9, 6)); }},
        {"angles from -10 to 1000", [](Random &r, double &x, double &) { x = uniform(r, -10.0, 1000.0); }},
        {"arguments from 10^3 to 10^300", [](Random &r, double &x, double &) { x = randomSign(r, powerOfTen(r, 3, 300)); }},
        {"any double", [](Random &r, double &x, double &) { x = anyDouble(r); }},
    };
    return kinds;
}

inline const std::vector<SampleKind> &logKinds()
{
    static const std::vector<SampleKind> kinds = {
        {"typed decimals", [](Random &r, double &x, double &) { x = typedDecimal(r, 12, 8); }},
        {"near 1", [](Random &r, double &x, double &) { x = 1.0 + uniform(r, -1.0, 1.0) * std::pow(10.0, -whole(r, 1, 15)); }},
        {"10^-300 to 10^300", [](Random &r, double &x, double &) { x = powerOfTen(r, -300, 300); }},
        {"any positive double", [](Random &r, double &x, double &) { x = std::fabs(anyDouble(r)); }},
    };
    return kinds;
}

inline const std::vector<SampleKind> &powerKinds()
{
    static const std::vector<SampleKind> kinds = {
        {"decimal bases, integer exponents", [](Random &r, double &x, double &y) {
             x = typedDecimal(r, 7, 4);
             y = static_cast<double>(whole(r, 4, 40) * ((r() & 1) ? -1 : 1));
         }},
        {"decimal bases, half exponents", [](Random &r, double &x, double &y) {
             x = typedDecimal(r, 7, 4);
             y = static_cast<double>(whole(r, -40, 40)) + 0.5;
         }},
        {"decimal bases, decimal exponents", [](Random &r, double &x, double &y) {
             x = typedDecimal(r, 7, 4);
             y = randomSign(r, typedDecimal(r, 4, 3));
         }},
        {"negative bases, integer exponents", [](Random &r, double &x, double &y) {
             x = -typedDecimal(r, 6, 3);
             y = static_cast<double>(whole(r, -60, 60));
         }},
        {"results near overflow and underflow", [](Random &r, double &x, double &y) {
             x = 1.0 + typedDecimal(r, 6, 5);
             const double target = (r() & 1) ? uniform(r, 700.0, 712.0) : uniform(r, -750.0, -700.0);
             y = std::nearbyint(target / std::log(x) * 1e6) / 1e6; // typed with six decimals
         }},
    };
    return kinds;
}

} // namespace tallyleaf::test
