// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace tallyleaf {

namespace {

constexpr std::uint64_t TenToTheTen = 10'000'000'000;

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

#ifndef __SIZEOF_INT128__
/// A 128-bit unsigned product, written out for compilers without a 128-bit type.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) noexcept
{
    const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
    const std::uint64_t p0 = aLow * bLow;
    const std::uint64_t p1 = aLow * bHigh;
    const std::uint64_t p2 = aHigh * bLow;
    const std::uint64_t p3 = aHigh * bHigh;
    const std::uint64_t middle = (p0 >> 32) + (p1 & 0xffffffffu) + (p2 & 0xffffffffu);
    return {p3 + (p1 >> 32) + (p2 >> 32) + (middle >> 32), (p0 & 0xffffffffu) | (middle << 32)};
}

/// Bit `index` (0 to 127) of `w`.
std::uint64_t bitOf(Wide w, int index) noexcept
{
    return index >= 64 ? (w.high >> (index - 64)) & 1u : (w.low >> index) & 1u;
}

/// The low 64 bits of `w` shifted right by `shift` (1 to 127).
std::uint64_t shiftRight(Wide w, int shift) noexcept
{
    if (shift >= 64)
        return w.high >> (shift - 64);
    return (w.low >> shift) | (w.high << (64 - shift));
}
#endif

/// The fraction 0 < f < 1 times 10^10, rounded from its exact binary value
/// with a tie going up. f = m / 2^s exactly; the product m * 10^10 needs at
/// most 87 bits, and the first bit shifted out decides the rounding, since
/// it is set exactly when the remainder is half or more.
std::uint64_t tenDecimalsOf(double f) noexcept
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(f);
    const int biasedExponent = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int s = 1074;
    if (biasedExponent != 0) {
        m |= std::uint64_t(1) << 52;
        s = 1075 - biasedExponent;
    }
    if (s >= 128)
        return 0; // f < 2^-75: far below half of the last decimal
#ifdef __SIZEOF_INT128__
    __extension__ using Unsigned128 = unsigned __int128;
    const Unsigned128 product = static_cast<Unsigned128>(m) * TenToTheTen;
    return static_cast<std::uint64_t>(product >> s) + static_cast<std::uint64_t>((product >> (s - 1)) & 1u);
#else
    const Wide product = multiply(m, TenToTheTen);
    return shiftRight(product, s) + bitOf(product, s - 1);
#endif
}

char *writeUnsigned(char *out, std::uint64_t n) noexcept
{
    return std::to_chars(out, out + 20, n).ptr;
}

/// The two digits of every number below 100, as characters of the display text.
template <typename Char>
constexpr std::array<Char, 200> DigitPairsOf = [] {
    std::array<Char, 200> pairs{};
    for (std::size_t i = 0; i < 200; ++i)
        pairs[i] = static_cast<Char>(DigitPairs[i]);
    return pairs;
}();

template <typename Char>
void writePair(Char *out, unsigned n) noexcept
{
    out[0] = DigitPairsOf<Char>[2 * n];
    out[1] = DigitPairsOf<Char>[2 * n + 1];
}

/// Writes the decimal digits of `n` and returns the end.
template <typename Char, typename Unsigned>
Char *writeDigits(Char *out, Unsigned n) noexcept
{
    // The number of digits from the number of bits, corrected by one compare.
    static constexpr std::uint64_t Powers[] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000,
                                        10000000000000000,
                                        100000000000000000,
                                        1000000000000000000,
                                        10000000000000000000u};
    const std::uint64_t atLeastOne = static_cast<std::uint64_t>(n) | 1; // 0 has one digit too
    const int guess = (std::bit_width(atLeastOne) * 1233) >> 12;
    const int length = guess + (atLeastOne >= Powers[guess] ? 1 : 0);
    Char *p = out + length;
    while (n >= 100) {
        const auto pair = static_cast<unsigned>(n % 100);
        n /= 100;
        p -= 2;
        writePair(p, pair);
    }
    if (n >= 10)
        writePair(p - 2, static_cast<unsigned>(n));
    else
        p[-1] = static_cast<Char>('0' + n);
    return out + length;
}

template <typename Char>
Char *writeUnsignedDigits(Char *out, std::uint64_t n) noexcept
{
    if (n <= 0xFFFFFFFFu)
        return writeDigits(out, static_cast<std::uint32_t>(n));
    return writeDigits(out, n);
}

/// Writes the five digits of `n` < 100000, leading zeros included.
template <typename Char>
void writeFiveDigits(Char *out, std::uint32_t n) noexcept
{
    const std::uint32_t first = n / 10000;
    const std::uint32_t rest = n - first * 10000;
    const std::uint32_t middle = rest / 100;
    out[0] = static_cast<Char>('0' + first);
    writePair(out + 1, middle);
    writePair(out + 3, rest - middle * 100);
}

constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

/// The shortest round-trip digits of a value with few decimals (1234.5, 0.25,
/// 7), found without the general search: the fewest decimals k for which the
/// integer m nearest to v * 10^k converts back as m / 10^k == v (one
/// correctly rounded division of exact operands, just as the parser reads
/// the text). For m below 2^50, v * 10^k lies within 1/4 of the m sought, so
/// rounding cannot miss it. Returns null when no such short form exists.
char *writeShortDecimal(double magnitude, char *p) noexcept
{
    constexpr double Limit = 1125899906842624.0; // 2^50
    if (!(magnitude >= 1e-6 && magnitude < Limit))
        return nullptr;
    for (std::size_t k = 0; k < std::size(PowersOfTen); ++k) {
        const double scaled = magnitude * PowersOfTen[k];
        if (scaled >= Limit)
            return nullptr;
        const double nearest = std::round(scaled);
        if (nearest / PowersOfTen[k] != magnitude)
            continue;
        char digits[20];
        const auto length = static_cast<std::size_t>(
            std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(nearest)).ptr - digits);
        if (k == 0) {
            std::memcpy(p, digits, length);
            std::memcpy(p + length, ".0", 2);
            return p + length + 2;
        }
        if (length <= k) {
            // Below one: "0." and the zeros before the first digit.
            *p++ = '0';
            *p++ = '.';
            std::memset(p, '0', k - length);
            p += k - length;
            std::memcpy(p, digits, length);
            return p + length;
        }
        std::memcpy(p, digits, length - k);
        p += length - k;
        *p++ = '.';
        std::memcpy(p, digits + length - k, k);
        return p + k;
    }
    return nullptr;
}

/// The display text of a finite value (see formatNumber), in characters of
/// either width.
template <typename Char>
std::size_t writeDisplayTextAs(double v, Char *out) noexcept
{
    const double magnitude = std::fabs(v);
    if (!(magnitude < ShortDisplayLimit)) {
        // Whole, and beyond any integer type: the exact digits of the double.
        // (A value that is not finite never reaches here from the engine.)
        char text[MaxDisplayLength];
        const char *end = std::to_chars(text, text + MaxDisplayLength, v, std::chars_format::fixed, 0).ptr;
        std::copy(static_cast<const char *>(text), end, out);
        return static_cast<std::size_t>(end - text);
    }
    Char *p = out;
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) {
        // Negative zero is whole and shows as "0".
        if (whole < 0)
            *p++ = '-';
        p = writeUnsignedDigits(p, whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole));
        return static_cast<std::size_t>(p - out);
    }

    // A value with a fractional part lies below 2^52 in magnitude, so its
    // integer part fits and the remaining fraction is exact.
    std::uint64_t integerPart = static_cast<std::uint64_t>(magnitude);
    std::uint64_t decimals = tenDecimalsOf(magnitude - static_cast<double>(integerPart));
    if (decimals == TenToTheTen) {
        ++integerPart;
        decimals = 0;
    }
    if (v < 0)
        *p++ = '-';
    p = writeUnsignedDigits(p, integerPart);
    if (decimals == 0)
        return static_cast<std::size_t>(p - out);
    *p++ = '.';
    const auto high = static_cast<std::uint32_t>(decimals / 100000);
    const auto low = static_cast<std::uint32_t>(decimals - std::uint64_t(high) * 100000);
    writeFiveDigits(p, high);
    if (low == 0) {
        p += 5;
    } else {
        writeFiveDigits(p + 5, low);
        p += 10;
    }
    while (p[-1] == '0')
        --p;
    return static_cast<std::size_t>(p - out);
}

} // namespace

std::size_t writeDisplayText(double v, char16_t *out) noexcept
{
    return writeDisplayTextAs(v, out);
}

std::size_t writeDisplayText(double v, char *out) noexcept
{
    return writeDisplayTextAs(v, out);
}

std::size_t writeReferenceText(double v, char *out) noexcept
{
    char *p = out;
    if (std::signbit(v))
        *p++ = '-';
    if (v == 0) {
        std::memcpy(p, "0.0", 3);
        return static_cast<std::size_t>(p + 3 - out);
    }
    if (const char *end = writeShortDecimal(std::fabs(v), p))
        return static_cast<std::size_t>(end - out);
    // The shortest round-trip digits, read back out of scientific notation:
    // d[.ddd]e(+|-)x.
    char scientific[MaxReferenceLength];
    const char *end =
        std::to_chars(scientific, scientific + sizeof scientific, std::fabs(v), std::chars_format::scientific).ptr;
    char digits[20];
    int count = 0;
    const char *q = scientific;
    for (; *q != 'e'; ++q) {
        if (*q != '.')
            digits[count++] = *q;
    }
    int exponent = 0;
    std::from_chars(q + (q[1] == '+' ? 2 : 1), end, exponent);

    // `point` is where the decimal point goes, counted in digits from the left.
    const int point = exponent + 1;
    if (count <= point && point <= 21) {
        std::memcpy(p, digits, count);
        p += count;
        std::memset(p, '0', point - count);
        p += point - count;
        std::memcpy(p, ".0", 2);
        p += 2;
    } else if (0 < point && point <= 21) {
        std::memcpy(p, digits, point);
        p += point;
        *p++ = '.';
        std::memcpy(p, digits + point, count - point);
        p += count - point;
    } else if (-6 < point && point <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', -point);
        p += -point;
        std::memcpy(p, digits, count);
        p += count;
    } else {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, count - 1);
            p += count - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        p = writeUnsigned(p, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent));
    }
    return static_cast<std::size_t>(p - out);
}

std::u16string formatNumber(double v)
{
    char16_t text[MaxDisplayLength];
    return std::u16string(text, writeDisplayText(v, text));
}

std::u16string referenceText(double v)
{
    char text[MaxReferenceLength];
    const std::size_t size = writeReferenceText(v, text);
    return std::u16string(text, text + size);
}

} // namespace tallyleaf
