// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf {
namespace {

// Pins down two text forms of a double: the display form from `formatNumber`, with at most ten
// decimals, and the form from `referenceText`, which must read back as the same double. Tables of
// named cases fix the expected characters at the edges, then generated values check properties
// that a table can't cover. Those generated values come from a fixed seed, so a failure repeats on
// the next run. The last test ties `writeDisplayText` to `formatNumber`, so what the tables prove
// for the wide text carries over to the bytes.
constexpr double Max = std::numeric_limits<double>::max();
// The smallest positive double, 2^-1074. It vanishes at ten decimals but must survive in the
// reference text as 5e-324.
constexpr double Tiny = std::numeric_limits<double>::denorm_min();

// One row of a table, used for both text forms. The name only labels a failure, and `expected`
// views a string literal, so a row owns nothing.
struct FormatCase {
    const char *name;
    double value;
    std::u16string_view expected;
};

// All 309 digits of the largest double, which is a whole number. The display form shows the exact
// binary value, not the 17 significant digits that would identify it followed by zeros.
constexpr std::u16string_view MaxDigits =
    u"17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895"
    u"35143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832"
    u"36903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";

TEST(FormatNumber, WholeNumbers)
{
    // The rows cluster around 2^53, where doubles stop holding every whole number, and 2^63, where
    // a signed 64-bit integer ends: 9223372036854774784 is 2^63 - 1024, the last double below it.
    // Negative zero loses its sign here. 1e23 shows the digits of the nearest double, since 10^23
    // itself isn't one.
    const FormatCase cases[] = {
        {"zero", 0.0, u"0"},
        {"negative zero", -0.0, u"0"},
        {"small", 42, u"42"},
        {"negative", -42, u"-42"},
        {"two to the fifty-third", 9007199254740992.0, u"9007199254740992"},
        {"two to the sixty-second", 4611686018427387904.0, u"4611686018427387904"},
        {"largest below two to the sixty-third", 9223372036854774784.0, u"9223372036854774784"},
        {"two to the sixty-third", 9223372036854775808.0, u"9223372036854775808"},
        {"minus two to the sixty-third", -9223372036854775808.0, u"-9223372036854775808"},
        {"two to the seventieth", 1180591620717411303424.0, u"1180591620717411303424"},
        {"ten to the twentieth", 1e20, u"100000000000000000000"},
        {"ten to the twenty-second", 1e22, u"10000000000000000000000"},
        {"ten to the twenty-third is not exact", 1e23, u"99999999999999991611392"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatNumber(c.value), c.expected) << c.name;
    EXPECT_EQ(formatNumber(Max), MaxDigits) << "largest double";
    EXPECT_EQ(formatNumber(-Max), u"-" + std::u16string(MaxDigits)) << "lowest double";
}

TEST(FormatNumber, EveryDigitCount)
{
    // Whole numbers just below, at and above each power of ten that a double
    // holds exactly below 2^63, with either sign, shown as their digits.
    std::uint64_t power = 1;
    // `power` runs from 10^0 to 10^17, so the largest n, 9 * 10^17 + 7, stays below 2^63.
    for (int digits = 1; digits <= 18; ++digits, power *= 10) {
        for (const std::uint64_t n : {power - 1, power, power + 1, 2 * power, 9 * power + 7}) {
            // From 2^53 up to 2^63 a multiple of 1024 is sure to be a double, because 53 bits of
            // mantissa and ten zero bits cover 63. So 10^17 is kept, while 10^17 + 1 is skipped:
            // the cast would round it and the expected digits would be wrong.
            if (n >= (std::uint64_t(1) << 53) && n % 1024 != 0)
                continue; // not a double
            const std::string text = std::to_string(n);
            const std::u16string expected(text.begin(), text.end());
            EXPECT_EQ(formatNumber(static_cast<double>(n)), expected) << text;
            // Zero has no negative form to check: -0.0 shows as "0", not "-0".
            if (n != 0) {
                EXPECT_EQ(formatNumber(-static_cast<double>(n)), u"-" + expected) << text;
            }
        }
    }
    // Fractions whose integer part has each digit count, and decimals that end
    // in each of the two halves of the ten places.
    EXPECT_EQ(formatNumber(7.25), u"7.25");
    // The ten decimals here are 00001 and 00000, so the whole second half must be dropped as
    // trailing zeros.
    EXPECT_EQ(formatNumber(12345.00001), u"12345.00001");
    EXPECT_EQ(formatNumber(-123456789.25), u"-123456789.25");
    EXPECT_EQ(formatNumber(4503599627370495.5), u"4503599627370495.5");
    // The first half is 00000 and the second 00001, so the zeros in front of the last digit must
    // all be written.
    EXPECT_EQ(formatNumber(0.0000000001), u"0.0000000001");
    EXPECT_EQ(formatNumber(-0.00001), u"-0.00001");
    // Digits in both halves, 00001 and 00020: the second keeps its leading zeros and loses its
    // trailing one.
    EXPECT_EQ(formatNumber(0.000010002), u"0.000010002");
}

TEST(FormatNumber, Fractions)
{
    // 4503599627370495.5 is 2^52 - 0.5, the largest double with a fraction, as doubles from 2^52
    // on are whole. The last three rows make rounding carry through every decimal into the integer
    // part, which must leave no point or zeros behind.
    const FormatCase cases[] = {
        {"one third", 1.0 / 3, u"0.3333333333"},
        {"two thirds", 2.0 / 3, u"0.6666666667"},
        {"half", 0.5, u"0.5"},
        {"negative half", -0.5, u"-0.5"},
        {"decimal sum", 0.1 + 0.2, u"0.3"},
        {"one tenth", 0.1, u"0.1"},
        {"trailing zeros removed", 123.456, u"123.456"},
        {"tenth decimal", 1e-10, u"0.0000000001"},
        {"half at the largest fraction", 4503599627370495.5, u"4503599627370495.5"},
        {"negative half at the largest fraction", -4503599627370495.5, u"-4503599627370495.5"},
        {"rounds up to a whole number", 99.99999999999, u"100"},
        {"negative rounds to a whole number", -99.99999999999, u"-100"},
        {"rounds up into the units", 0.99999999996, u"1"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatNumber(c.value), c.expected) << c.name;
}

// Each of these values lies near a tie at the tenth decimal; only rounding
// the exact binary value decides them all as shown. Rounding the shortest
// decimal digits, or ties to even, gets some of them wrong.
TEST(FormatNumber, RoundsTheExactBinaryValue)
{
    // 1/2048 is exactly 0.00048828125, a true tie at the eleventh decimal: away from zero gives
    // ...813, while ties to even would give ...812. With 3/2048 both rules agree, at ...438. The
    // decimal literals only look like ties: 1.23456789015 is stored slightly below what is
    // written, so it goes down, and 1.00000000005 slightly above, so it goes up.
    const FormatCase cases[] = {
        {"exact tie rounds away from zero", 1.0 / 2048, u"0.0004882813"},
        {"negative exact tie rounds away from zero", -1.0 / 2048, u"-0.0004882813"},
        {"exact tie with an even digit below", 5.0 / 2048, u"0.0024414063"},
        {"exact tie with an odd digit below", 3.0 / 2048, u"0.0014648438"},
        {"just below an exact tie", std::nextafter(1.0 / 2048, 0.0), u"0.0004882812"},
        {"looks like a tie, lies below", 1.23456789015, u"1.2345678901"},
        {"looks like a tie, lies above", 1.00000000005, u"1.0000000001"},
        {"looks like a tie below one", 0.99999999995, u"0.9999999999"},
        {"one and a half tenth-decimal units, below", 1.5e-10, u"0.0000000001"},
        {"half a unit, just above", 5e-11, u"0.0000000001"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatNumber(c.value), c.expected) << c.name;
}

TEST(FormatNumber, ValuesThatRoundToZero)
{
    // Half a unit of the tenth decimal is 5e-11, and these magnitudes lie below it. A negative
    // value that rounds to zero shows "-0", unlike negative zero itself, which shows "0".
    const FormatCase cases[] = {
        {"below half a unit", 4.9999999999e-11, u"0"},
        {"negative below half a unit keeps its sign", -4.9999999999e-11, u"-0"},
        {"smallest subnormal", Tiny, u"0"},
        {"negative smallest subnormal", -Tiny, u"-0"},
        {"smallest normal", std::numeric_limits<double>::min(), u"0"},
        {"negative sine of pi", -std::sin(3.141592653589793), u"-0"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatNumber(c.value), c.expected) << c.name;
}

TEST(ReferenceText, ShortestRoundTripDigits)
{
    // Plain notation covers magnitudes from 1e-6 up to but not including 1e21, with ".0" after
    // whole numbers; outside that range an exponent is used and no ".0" is added. Negative zero
    // keeps its sign here. Beyond the shortest digits, plain notation pads with zeros, so
    // 999999999999999868928 ends in 900000.0.
    const FormatCase cases[] = {
        {"zero", 0.0, u"0.0"},
        {"negative zero", -0.0, u"-0.0"},
        {"whole number", 5, u"5.0"},
        {"negative whole number", -12, u"-12.0"},
        {"half", 0.5, u"0.5"},
        {"decimal sum", 0.1 + 0.2, u"0.30000000000000004"},
        {"plain fraction", 123456.789, u"123456.789"},
        {"rounded logarithm", 2.9999999999999996, u"2.9999999999999996"},
        {"smallest plain magnitude", 1e-6, u"0.000001"},
        {"small plain fraction", 1.2345e-5, u"0.000012345"},
        {"below the plain range", 1e-7, u"1e-7"},
        {"negative below the plain range", -1.5e-7, u"-1.5e-7"},
        {"twenty-one digits", 1e20, u"100000000000000000000.0"},
        {"largest below ten to the twenty-first", 999999999999999868928.0, u"999999999999999900000.0"},
        {"ten to the twenty-first", 1e21, u"1e+21"},
        {"large with digits", 1.5e300, u"1.5e+300"},
        {"largest double", Max, u"1.7976931348623157e+308"},
        {"smallest subnormal", Tiny, u"5e-324"},
        {"two to the seventieth", 1180591620717411303424.0, u"1.1805916207174113e+21"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(referenceText(c.value), c.expected) << c.name;
}

/// The significant digits of a number text, without sign, point, exponent
/// and leading or trailing zeros.
std::string significantDigits(std::string_view text)
{
    std::string digits;
    // Without an 'e', `find` gives npos and `substr` keeps the whole text. Zeros are skipped only
    // until the first other digit, so "0.000012345" yields 12345.
    for (const char c : text.substr(0, text.find('e'))) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
            digits.push_back(c);
    }
    // Padding zeros depend on the notation, so they go too: "100000000000000000000.0" and "1e+20"
    // both yield 1. Zero yields an empty string in either notation.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits;
}

// Whatever way the text is found, it must read back as the same double and
// carry exactly the digits of the shortest round-trip form.
TEST(ReferenceText, RoundTripsWithTheShortestDigits)
{
    std::vector<double> values;
    std::uint64_t seed = 42;
    // A linear congruential step; the unsigned arithmetic wraps modulo 2^64 by definition, so the
    // sequence is the same everywhere.
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return seed;
    };
    // Decimals of the typed sort: up to eleven digits, with the point moved left by 0 to 12
    // places.
    for (int decimals = 0; decimals <= 12; ++decimals) {
        for (int i = 0; i < 300; ++i) {
            const double scale = std::pow(10.0, decimals);
            values.push_back(static_cast<double>(next() % 100'000'000'000) / scale);
            values.push_back(-static_cast<double>(next() % 1'000) / scale);
        }
    }
    // Random bit patterns reach all magnitudes, subnormals included; infinities and NaN are left
    // out because they have no digits to compare.
    for (int i = 0; i < 5000; ++i) {
        const double v = std::bit_cast<double>(next());
        if (std::isfinite(v))
            values.push_back(v);
    }
    // The shift leaves 53 bits, which convert exactly, and the factor ranges from 2^-100 to 2^19.
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<double>(next() >> 11) * std::pow(2.0, static_cast<int>(next() % 120) - 100));

    for (const double v : values) {
        std::string text;
        for (const char16_t c : referenceText(v))
            text.push_back(static_cast<char>(c));
        double back = 0;
        // The sign is taken off before parsing and put back for the comparison. That comparison
        // treats both zeros as equal, so the sign of zero rests on the table above.
        const std::string_view magnitude = std::string_view(text).substr(text[0] == '-' ? 1 : 0);
        std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), back);
        EXPECT_EQ(text[0] == '-' ? -back : back, v) << text;

        // The shortest scientific form of a double takes at most 24 characters. `to_chars` writes
        // no terminator, so the returned pointer marks the end.
        char shortest[40];
        const char *end = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific).ptr;
        // Only the digits are compared, as the two notations may differ; a misplaced point or
        // wrong exponent is caught by reading back.
        EXPECT_EQ(significantDigits(text), significantDigits(std::string_view(shortest, end - shortest))) << text;
    }
}

TEST(DisplayText, BytesMatchTheWideText)
{
    // The display text written as bytes, for output that is bytes, is the
    // wide text character for character, over every kind of value: whole and
    // fractional, tiny, rounding up to a whole, and beyond any integer type.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 99.99999999999, 0.00000000005, -0.00000000004, 1e300,
                                  -Max, Max, Tiny, 9223372036854775808.0, -9223372036854775808.0};
    std::uint64_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return seed;
    };
    for (int i = 0; i < 5000; ++i) {
        const double v = std::bit_cast<double>(next());
        if (std::isfinite(v))
            values.push_back(v);
        // Reaches from tiny fractions to nearly 2^82, past the range of 64-bit integers.
        values.push_back(static_cast<double>(next() >> 11) * std::pow(2.0, static_cast<int>(next() % 120) - 90));
        // Up to eleven decimals, one more than the display keeps, so some of these values need
        // rounding.
        values.push_back(-static_cast<double>(next() % 100'000'000) / std::pow(10.0, static_cast<int>(next() % 12)));
    }
    for (const double v : values) {
        const std::u16string wide = formatNumber(v);
        // `MaxDisplayLength` has to cover the longest display text: -Max alone takes 310
        // characters, a sign and 309 digits. Only the returned length is read back, so no
        // terminator is expected.
        char bytes[MaxDisplayLength];
        const std::size_t length = writeDisplayText(v, bytes);
        EXPECT_EQ(std::u16string(bytes, bytes + length), wide) << std::string(wide.begin(), wide.end());
    }
}

} // namespace
} // namespace tallyleaf
