// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace tallyleaf {
namespace {

using namespace std::string_view_literals;

/// UTF-16 units spelled out as numbers, so that a failure shows lone
/// surrogates and NUL characters plainly.
std::string units(std::u16string_view text)
{
    // Starts empty and grows by one group per unit, so the text "1+" becomes "[0031 002B]" and an
    // empty text "[]". The tests compare these strings instead of the texts themselves, which
    // makes a mismatch readable.
    std::string out;
    for (const char16_t unit : text) {
        // A unit is at most FFFF, so the longest piece is a space, four hex digits and the
        // terminating NUL: six characters, which fit in the eight here.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(unit));
        out += hex;
    }
    return "[" + out + "]";
}

// One row for both decoders. The offset counts bytes while the text counts UTF-16 units, so they
// can differ: C3 A9 A9 decodes to the single unit 00E9 and fails at byte 2.
struct DecodeCase {
    const char *name;
    std::string_view bytes;
    std::u16string_view text;               ///< what is decoded before the first ill-formed sequence
    std::optional<std::size_t> errorOffset; ///< where that sequence starts
};

// Offset 0 is a real place for an error, so success has to be an empty optional and not a zero.
constexpr std::optional<std::size_t> WellFormed = std::nullopt;

TEST(Utf8, Decodes)
{
    const DecodeCase cases[] = {
        {"empty", ""sv, u""sv, WellFormed},
        {"ASCII", "x = 2+3\r\n"sv, u"x = 2+3\r\n"sv, WellFormed},
        {"NUL characters are kept", "1\0+\0"sv, u"1\0+\0"sv, WellFormed},
        {"lowest two-byte form, U+0080", "\xC2\x80"sv, u"\u0080"sv, WellFormed},
        {"no-break space", "1\xC2\xA0+1"sv, u"1\u00A0+1"sv, WellFormed},
        {"highest two-byte form, U+07FF", "\xDF\xBF"sv, u"\u07FF"sv, WellFormed},
        {"lowest three-byte form, U+0800", "\xE0\xA0\x80"sv, u"\u0800"sv, WellFormed},
        {"euro sign", "\xE2\x82\xAC" "5"sv, u"\u20AC" "5"sv, WellFormed},
        {"last before the surrogates, U+D7FF", "\xED\x9F\xBF"sv, u"\uD7FF"sv, WellFormed},
        {"first after the surrogates, U+E000", "\xEE\x80\x80"sv, u"\uE000"sv, WellFormed},
        {"byte order mark is kept", "\xEF\xBB\xBF" "1+1"sv, u"\uFEFF" "1+1"sv, WellFormed},
        {"highest three-byte form, U+FFFF", "\xEF\xBF\xBF"sv, u"\uFFFF"sv, WellFormed},
        {"lowest four-byte form, U+10000", "\xF0\x90\x80\x80"sv, u"\xD800\xDC00"sv, WellFormed},
        {"emoji between digits", "1\xF0\x9F\x98\x80" "2"sv, u"1\xD83D\xDE00" "2"sv, WellFormed},
        {"highest code point, U+10FFFF", "\xF4\x8F\xBF\xBF"sv, u"\xDBFF\xDFFF"sv, WellFormed},

        {"stray continuation byte", "\x80"sv, u""sv, 0},
        {"stray continuation byte after a line", "1+1\n\xBF"sv, u"1+1\n"sv, 4},
        {"continuation byte after a whole sequence", "\xC3\xA9\xA9"sv, u"\u00E9"sv, 2},
        {"overlong two-byte form of /", "1\xC0\xAF"sv, u"1"sv, 1},
        {"overlong C1 lead", "\xC1\xBF"sv, u""sv, 0},
        {"overlong three-byte form", "\xE0\x80\xAF"sv, u""sv, 0},
        {"overlong three-byte form of U+07FF", "\xE0\x9F\xBF"sv, u""sv, 0},
        {"overlong four-byte form", "\xF0\x80\x80\xAF"sv, u""sv, 0},
        {"overlong four-byte form of U+FFFF", "\xF0\x8F\xBF\xBF"sv, u""sv, 0},
        {"encoded U+D800", "\xED\xA0\x80"sv, u""sv, 0},
        {"encoded U+DBFF", "\xED\xAF\xBF"sv, u""sv, 0},
        {"encoded U+DC00", "\xED\xB0\x80"sv, u""sv, 0},
        {"encoded U+DFFF", "\xED\xBF\xBF"sv, u""sv, 0},
        {"surrogate pair as two three-byte forms", "7\xED\xA0\xBD\xED\xB8\x80"sv, u"7"sv, 1},
        {"U+110000", "\xF4\x90\x80\x80"sv, u""sv, 0},
        {"lead byte F5", "\xF5\x80\x80\x80"sv, u""sv, 0},
        {"lead byte F7", "\xF7\xBF\xBF\xBF"sv, u""sv, 0},
        {"five-byte form", "\xF8\x88\x80\x80\x80"sv, u""sv, 0},
        {"lead byte FE", "\xFE"sv, u""sv, 0},
        {"byte FF after text", "\xC3\xA9 \xFF"sv, u"\u00E9 "sv, 3},
        {"two-byte form cut by the end", "2+2 \xC3"sv, u"2+2 "sv, 4},
        {"three-byte form cut by the end", "2+2 \xE2\x82"sv, u"2+2 "sv, 4},
        {"four-byte form cut by the end", "\xF0\x9F\x98"sv, u""sv, 0},
        {"three-byte form cut by ASCII", "\xE2\x82" "2+2"sv, u""sv, 0},
        {"four-byte form cut by ASCII", "\xF0\x9F\x98" "A"sv, u""sv, 0},
        {"two-byte form cut by a lead byte", "\xC3\xC3\xA9"sv, u""sv, 0},
    };
    for (const DecodeCase &c : cases) {
        // An ill-formed input still yields the text before the error, so the offset and the text
        // are both checked in each row.
        const Utf8Decoding decoded = decodeUtf8(c.bytes);
        EXPECT_EQ(decoded.errorOffset, c.errorOffset) << c.name;
        EXPECT_EQ(units(decoded.text), units(c.text)) << c.name;

        // The bulk decoder appends to what the buffer already holds.
        std::u16string appended = u"ab";
        // The returned offset counts from the start of the input, not of the buffer: for
        // "1+1\n\xBF" it is 4, although "ab" already stands in front of the output.
        EXPECT_EQ(appendUtf8AsUtf16(c.bytes, appended), c.errorOffset) << c.name << " (bulk)";
        std::u16string expected = u"ab";
        expected += c.text;
        EXPECT_EQ(units(appended), units(expected)) << c.name << " (bulk)";
    }
}

/// A run of ASCII `count` bytes long, "0123456789" over and over.
std::string digits(std::size_t count)
{
    // Neighbouring characters differ, so a block that is dropped, repeated or shifted by less than
    // ten places shows in the comparison. A count of 12 gives "012345678901", and 0 gives an empty
    // string.
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char>('0' + i % 10));
    return text;
}

TEST(Utf8, BulkDecodingAroundLongAsciiRuns)
{
    // The bulk decoder takes ASCII many bytes at a time; a sequence or an
    // ill-formed byte just before, on or just after the edge of such a
    // block must be found at its own offset.
    struct BulkCase {
        // This is also the byte offset at which the sequence starts.
        std::size_t asciiBefore;
        std::string_view sequence;
        std::size_t asciiAfter;
        std::optional<std::size_t> errorAt; ///< within `sequence`
        std::u16string_view decoded;        ///< what `sequence` decodes to, up to an error
    };
    // The leading runs sit around 8, 16, 32 and 64 bytes. With 15 before it, C3 A9 has its lead at
    // byte 15 and its continuation at byte 16, across a multiple of 16.
    const BulkCase cases[] = {
        {15, "\xC3\xA9"sv, 0, WellFormed, u"\u00E9"sv},
        {16, "\xC3\xA9"sv, 17, WellFormed, u"\u00E9"sv},
        {17, "\xE2\x82\xAC"sv, 40, WellFormed, u"\u20AC"sv},
        {31, "\xF0\x9F\x98\x80"sv, 33, WellFormed, u"\xD83D\xDE00"sv},
        {7, "\xC2\xA0"sv, 8, WellFormed, u"\u00A0"sv},
        {64, ""sv, 0, WellFormed, u""sv},
        {15, "\xFF"sv, 20, 0, u""sv},
        {16, "\x80"sv, 16, 0, u""sv},
        {17, "\xE2\x82"sv, 16, 0, u""sv},
        {32, "\xE2\x82"sv, 0, 0, u""sv},
        {33, "\xC3\xA9\xFF"sv, 5, 2, u"\u00E9"sv},
        {8, "\xED\xA0\x80"sv, 8, 0, u""sv},
    };
    for (const BulkCase &c : cases) {
        const std::string bytes = digits(c.asciiBefore) + std::string(c.sequence) + digits(c.asciiAfter);
        // The condition asks whether an error is expected, not whether its offset is nonzero, so a
        // row with errorAt 0 still counts as ill-formed. For 33 digits and errorAt 2, the expected
        // offset is 35.
        const std::optional<std::size_t> expectedOffset =
            c.errorAt ? std::optional<std::size_t>(c.asciiBefore + *c.errorAt) : std::nullopt;
        std::u16string expected;
        for (const char d : digits(c.asciiBefore))
            expected.push_back(static_cast<char16_t>(d));
        expected += c.decoded;
        // Decoding stops at the first error, so the trailing digits belong in the expected text
        // only when the row is well-formed.
        if (!c.errorAt) {
            for (const char d : digits(c.asciiAfter))
                expected.push_back(static_cast<char16_t>(d));
        }
        std::u16string text;
        EXPECT_EQ(appendUtf8AsUtf16(bytes, text), expectedOffset) << testing::PrintToString(bytes);
        EXPECT_EQ(units(text), units(expected)) << testing::PrintToString(bytes);
    }
}

TEST(Utf8, BulkDecodingAgreesWithTheStrictDecoder)
{
    // Random byte strings built from ASCII runs of every length, whole
    // sequences, and bytes that break them, so that both well-formed and
    // ill-formed input turn up at every place in a block.
    static constexpr std::string_view Pieces[] = {
        "\xC3\xA9"sv,     "\xE2\x82\xAC"sv, "\xF0\x9F\x98\x80"sv, "\xF4\x8F\xBF\xBF"sv, "\xEF\xBB\xBF"sv,
        "\x80"sv,         "\xBF"sv,         "\xC0\xAF"sv,         "\xE0\x80\xAF"sv,     "\xED\xA0\x80"sv,
        "\xF4\x90\x80\x80"sv, "\xF5"sv,     "\xFF"sv,             "\xE2\x82"sv,         "\xF0\x9F"sv,
        "\xC3"sv,         "\n"sv,           "\0"sv,
    };
    // A fixed seed makes each run test the same strings. The standard fixes the output of mt19937,
    // and taking remainders directly avoids the library distributions, whose results may differ
    // between implementations.
    std::mt19937 random(20261215);
    std::size_t withErrors = 0;
    constexpr int Rounds = 4000;
    for (int round = 0; round < Rounds; ++round) {
        std::string bytes;
        // Zero to seven pieces; with zero, only the final ASCII run is left, which may itself be
        // empty.
        const int pieces = static_cast<int>(random() % 8);
        for (int p = 0; p < pieces; ++p) {
            bytes += digits(random() % 40);
            // Well-formed pieces more often than broken ones.
            const std::size_t pick = random() % 3 == 0 ? random() % std::size(Pieces) : random() % 5;
            // The pick relies on the order of the table: its first five entries must stay the
            // well-formed multi-byte ones. Two picks in three come from those, the rest from the
            // whole table.
            bytes += Pieces[pick];
        }
        bytes += digits(random() % 20);
        const Utf8Decoding strict = decodeUtf8(bytes);
        // The leading "x" shows that the bulk decoder appends; the strict decoder returns a fresh
        // text, so the same "x" is put before its result below.
        std::u16string text = u"x";
        const std::optional<std::size_t> offset = appendUtf8AsUtf16(bytes, text);
        ASSERT_EQ(offset, strict.errorOffset) << testing::PrintToString(bytes);
        std::u16string expected = u"x";
        expected += strict.text;
        ASSERT_EQ(units(text), units(expected)) << testing::PrintToString(bytes);
        withErrors += offset.has_value() ? 1 : 0;
    }
    // Agreement would prove little if nearly all inputs were of one kind. Of 4000 rounds, more
    // than 200 and fewer than 3800 must contain an error.
    EXPECT_GT(withErrors, std::size_t{Rounds / 20}) << "the random input should often be ill-formed";
    EXPECT_LT(withErrors, std::size_t{Rounds - Rounds / 20}) << "the random input should often be well-formed";
}

// An empty codePoint means that no sequence can be read at that offset; the length is then not
// compared.
struct SequenceCase {
    const char *name;
    std::string_view bytes;
    std::size_t at;
    std::optional<char32_t> codePoint;
    std::size_t length;
};

TEST(Utf8, ReadsOneSequenceAtAnOffset)
{
    // The euro sign fills bytes 1 to 3. Cutting the view to three bytes leaves its last byte in
    // memory just past the end, so a reader that ignored the view's size would wrongly succeed.
    constexpr std::string_view Euro = "x\xE2\x82\xAC"sv;
    const SequenceCase cases[] = {
        {"ASCII", Euro, 0, U'x', 1},
        {"three bytes", Euro, 1, U'\u20AC', 3},
        {"inside a sequence", Euro, 2, std::nullopt, 0},
        {"cut by the end of the view, not of the memory", Euro.substr(0, 3), 1, std::nullopt, 0},
        {"four bytes", "\xF0\x9F\x98\x80"sv, 0, U'\U0001F600', 4},
        {"NUL", "\0"sv, 0, U'\0', 1},
    };
    for (const SequenceCase &c : cases) {
        const std::optional<Utf8Sequence> sequence = readUtf8Sequence(c.bytes, c.at);
        // This must stop the test on a mismatch, because the code point of the case is
        // dereferenced below on the strength of the sequence being present.
        ASSERT_EQ(sequence.has_value(), c.codePoint.has_value()) << c.name;
        if (!sequence)
            continue;
        EXPECT_EQ(sequence->codePoint, *c.codePoint) << c.name;
        EXPECT_EQ(sequence->length, c.length) << c.name;
    }
}

struct CodePointCase {
    char32_t codePoint;
    std::u16string_view units;
};

TEST(Utf8, AppendsCodePointsAsUtf16)
{
    // FFFF is the last code point that takes one unit and 10000 the first that takes two. For
    // 1F600, subtracting 10000 leaves F600, whose upper ten bits 3D give D83D and lower ten bits
    // 200 give DE00.
    const CodePointCase cases[] = {
        {0x0, u"\0"sv},           {0x41, u"A"sv},
        {0x7FF, u"\u07FF"sv},     {0xFEFF, u"\uFEFF"sv},
        {0xFFFF, u"\uFFFF"sv},    {0x10000, u"\xD800\xDC00"sv},
        {0x1F600, u"\xD83D\xDE00"sv}, {0x10FFFF, u"\xDBFF\xDFFF"sv},
    };
    for (const CodePointCase &c : cases) {
        // Starting from "1" checks that the units are added after the existing text.
        std::u16string text = u"1";
        appendUtf16(text, c.codePoint);
        EXPECT_EQ(units(text), units(u"1" + std::u16string(c.units))) << "U+" << std::hex << static_cast<unsigned>(c.codePoint);
    }
}

} // namespace
} // namespace tallyleaf
