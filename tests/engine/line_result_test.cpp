// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/line_result.h"

#include "engine/number_format.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace tallyleaf {
namespace {

constexpr double Max = std::numeric_limits<double>::max();

TEST(LineResult, Kinds)
{
    // An empty result is neither a value nor an error, so callers can't treat `!isError()` as
    // meaning there is a number.
    const LineResult none = LineResult::none();
    EXPECT_EQ(none.text(), u"");
    EXPECT_FALSE(none.isValue());
    EXPECT_FALSE(none.isError());

    const LineResult error = LineResult::error();
    EXPECT_EQ(error.text(), u"Error");
    EXPECT_FALSE(error.isValue());
    EXPECT_TRUE(error.isError());

    const LineResult number = LineResult::number(-0.25);
    EXPECT_EQ(number.text(), u"-0.25");
    EXPECT_TRUE(number.isValue());
    EXPECT_FALSE(number.isError());
}

TEST(LineResult, LongTextsSurviveCopiesAndMoves)
{
    struct LengthCase {
        const char *name;
        double value;
        std::size_t length;
    };
    // The lengths sit on both sides of the inline capacity: 2^99 has 30 digits and 2^100 has 31.
    // Powers of two are exact doubles, so no rounding changes the digit count.
    const LengthCase cases[] = {
        {"short", 1.0 / 3, 12},
        {"thirty digits, the inline capacity", 633825300114114700748351602688.0, 30},
        {"thirty-one digits", 1267650600228229401496703205376.0, 31},
        {"largest double", Max, 309},
    };
    for (const LengthCase &c : cases) {
        const LineResult original = LineResult::number(c.value);
        const std::u16string expected = formatNumber(c.value);
        // Stops the test if formatting changes, since the case would no longer exercise the length
        // it names.
        ASSERT_EQ(original.text().size(), c.length) << c.name;
        EXPECT_EQ(original.text(), expected) << c.name;

        const LineResult copy = original;
        EXPECT_EQ(copy.text(), expected) << c.name;
        // Equal text at a different address shows that the copy has storage of its own.
        EXPECT_NE(copy.text().data(), original.text().data()) << c.name;
        // Starting from an error makes the assignment replace the kind as well as the text.
        LineResult assigned = LineResult::error();
        assigned = copy;
        EXPECT_EQ(assigned.text(), expected) << c.name;
        EXPECT_TRUE(assigned.isValue()) << c.name;
        EXPECT_FALSE(assigned.isError()) << c.name;
        // The moved-from object is not read again; just the target has to hold the text.
        const LineResult moved = std::move(assigned);
        EXPECT_EQ(moved.text(), expected) << c.name;
    }
}

} // namespace
} // namespace tallyleaf
