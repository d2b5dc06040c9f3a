// libFuzzer target: the input is a note in UTF-8, decoded leniently so that
// any byte string becomes some UTF-16 text. Malformed bytes turn into lone
// surrogates, which the engine must take like any other character.

#include "calc_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string decodeLeniently(const std::uint8_t *data, std::size_t size)
{
    std::u16string text;
    text.reserve(size);
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i];
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool wellFormed = length != 0 && i + length <= size;
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            wellFormed = (data[i + k] & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (data[i + k] & 0x3F);
        }
        if (!wellFormed || codePoint > 0x10FFFF) {
            text.push_back(static_cast<char16_t>(0xDC00 | lead)); // a lone low surrogate
            ++i;
            continue;
        }
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(codePoint));
        }
        i += length;
    }
    return text;
}

/// A shown number: an optional "-", digits, and an optional "." with digits.
bool isNumberText(std::u16string_view text)
{
    std::size_t i = text.starts_with(u'-') ? 1 : 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == digitsStart)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != u'.' || i + 1 == text.size() || text.back() == u'0')
        return false;
    for (++i; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string note = decodeLeniently(data, size);
    const std::vector<std::u16string_view> lines = tallyleaf::CalcEngine::splitLines(note);
    const std::vector<tallyleaf::LineResult> results = tallyleaf::CalcEngine(lines).evaluate();

    // Every line gets exactly one result of one of the three kinds.
    if (results.size() != lines.size())
        std::abort();
    for (const tallyleaf::LineResult &result : results) {
        const std::u16string_view text = result.text();
        const bool valid = result.isValue() ? isNumberText(text) && !result.isError()
                           : result.isError() ? text == u"Error"
                                              : text.empty();
        if (!valid)
            std::abort();
    }
    return 0;
}
