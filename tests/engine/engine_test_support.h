// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/calc_engine.h"
#include "engine/number_format.h"
#include "math_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf::test {

/// Results compared as the engine must produce them: NaN equals NaN, and
/// +0 differs from -0.
inline ::testing::AssertionResult sameResult(std::optional<double> actual, std::optional<double> expected)
{
    const auto describe = [](std::optional<double> v) {
        if (!v)
            return std::string("no value");
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *v);
        return std::string(text);
    };
    bool same = actual.has_value() == expected.has_value();
    if (same && actual) {
        same = std::isnan(*expected) ? std::isnan(*actual)
                                     : *actual == *expected && std::signbit(*actual) == std::signbit(*expected);
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

/// The exact value rounded once to a double, which the engine's sin, cos,
/// ln and pow give on every platform (see math_reference.h).
inline double roundedPow(double x, double y)
{
    return referencePow(x, y);
}

inline double roundedSin(double x)
{
    return referenceSin(x);
}

inline double roundedCos(double x)
{
    return referenceCos(x);
}

/// The decimal logarithm as the engine computes it, through ln.
inline double roundedDecimalLog(double x)
{
    return referenceLog(x) / std::numbers::ln10;
}

inline std::u16string repeated(std::u16string_view piece, std::size_t count)
{
    std::u16string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

/// The shown text of every line of a note.
inline std::vector<std::u16string> shownTexts(const std::vector<std::u16string_view> &lines)
{
    std::vector<std::u16string> texts;
    for (const LineResult &result : CalcEngine(lines).evaluate())
        texts.emplace_back(result.text());
    return texts;
}

/// The shown text of a note of one line.
inline std::u16string shownText(std::u16string_view line)
{
    return shownTexts({line}).front();
}

} // namespace tallyleaf::test
