#include "engine/utf8.h"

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

} // namespace tallyleaf
