// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/utf8.h"

#include "engine/sse2.h"

#include <cstdint>
#include <cstring>

namespace tallyleaf {

namespace {

/// The lead bytes of well-formed sequences longer than one byte, with the
/// range allowed for the byte after them; the later bytes of a sequence are
/// plain continuation bytes, 80 to BF. The narrower ranges rule out overlong
/// forms, surrogates and code points beyond U+10FFFF.
struct LeadBytes {
    unsigned char first;
    unsigned char last;
    std::size_t length;
    unsigned char secondMin;
    unsigned char secondMax;
};

constexpr LeadBytes WellFormedLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF}, // below A0: overlong
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, // above 9F: U+D800 to U+DFFF, the surrogates
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, // below 90: overlong
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F}, // above 8F: beyond U+10FFFF
};

} // namespace

std::optional<Utf8Sequence> readUtf8Sequence(std::string_view bytes, std::size_t at) noexcept
{
    const auto byteAt = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80)
        return Utf8Sequence{lead, 1};
    for (const LeadBytes &leads : WellFormedLeads) {
        if (lead < leads.first || lead > leads.last)
            continue;
        if (leads.length > bytes.size() - at)
            return std::nullopt;
        if (byteAt(at + 1) < leads.secondMin || byteAt(at + 1) > leads.secondMax)
            return std::nullopt;
        char32_t codePoint = lead & (0x7Fu >> leads.length);
        for (std::size_t k = 1; k < leads.length; ++k) {
            const unsigned char continuation = byteAt(at + k);
            if ((continuation & 0xC0) != 0x80)
                return std::nullopt;
            codePoint = (codePoint << 6) | (continuation & 0x3Fu);
        }
        return Utf8Sequence{codePoint, leads.length};
    }
    return std::nullopt;
}

void appendUtf16(std::u16string &text, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        text.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

Utf8Decoding decodeUtf8(std::string_view bytes)
{
    Utf8Decoding result;
    result.text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Plain ASCII, the common case, one byte at a time without the checks.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            result.text.push_back(static_cast<char16_t>(bytes[at]));
            ++at;
            continue;
        }
        const std::optional<Utf8Sequence> sequence = readUtf8Sequence(bytes, at);
        if (!sequence) {
            result.errorOffset = at;
            break;
        }
        appendUtf16(result.text, sequence->codePoint);
        at += sequence->length;
    }
    return result;
}

namespace {

/// Widens the ASCII bytes at the start of `bytes` into `out`, which has room
/// for all of them; returns how many it widened, stopping before the first
/// byte at or above 0x80.
std::size_t widenAscii(std::string_view bytes, char16_t *out) noexcept
{
    const char *in = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t at = 0;
#if TALLYLEAF_HAS_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= size; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
        if (_mm_movemask_epi8(chunk) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at + 8), _mm_unpackhi_epi8(chunk, zero));
    }
    // The last few bytes as one more block that reaches back over bytes
    // already widened, which it writes again with the same units.
    if (at < size && size >= 16 && at + 16 > size) {
        const std::size_t last = size - 16;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + last));
        if (_mm_movemask_epi8(chunk) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + last), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + last + 8), _mm_unpackhi_epi8(chunk, zero));
            return size;
        }
    }
#else
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + at, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            break;
        for (std::size_t k = 0; k < 8; ++k)
            out[at + k] = static_cast<char16_t>(static_cast<unsigned char>(in[at + k]));
    }
#endif
    while (at < size && static_cast<unsigned char>(in[at]) < 0x80) {
        out[at] = static_cast<char16_t>(in[at]);
        ++at;
    }
    return at;
}

} // namespace

std::optional<std::size_t> decodeUtf8Into(std::string_view bytes, char16_t *const out, std::size_t &written) noexcept
{
    char16_t *next = out;
    std::optional<std::size_t> errorOffset;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t ascii = widenAscii(bytes.substr(at), next);
        at += ascii;
        next += ascii;
        if (at == bytes.size())
            break;
        const std::optional<Utf8Sequence> sequence = readUtf8Sequence(bytes, at);
        if (!sequence) {
            errorOffset = at;
            break;
        }
        char32_t codePoint = sequence->codePoint;
        if (codePoint < 0x10000) {
            *next++ = static_cast<char16_t>(codePoint);
        } else {
            codePoint -= 0x10000;
            *next++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
            *next++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        at += sequence->length;
    }
    written = static_cast<std::size_t>(next - out);
    return errorOffset;
}

std::optional<std::size_t> appendUtf8AsUtf16(std::string_view bytes, std::u16string &text)
{
    // A byte gives at most one UTF-16 unit: four bytes give a surrogate pair.
    const std::size_t start = text.size();
    text.resize(start + bytes.size());
    std::size_t written = 0;
    const std::optional<std::size_t> errorOffset = decodeUtf8Into(bytes, text.data() + start, written);
    text.resize(start + written);
    return errorOffset;
}

} // namespace tallyleaf
