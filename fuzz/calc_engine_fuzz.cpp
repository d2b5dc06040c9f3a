// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz entry point over the engine: the input is a note in UTF-8, decoded
// leniently so that any byte string becomes some UTF-16 text. Malformed bytes
// turn into lone surrogates, which the engine must take like any other
// character. libFuzzer drives it in the fuzz build; replay_main.cpp runs the
// seeds of fuzz/corpus through it as tests in every build.

#include "engine/calc_engine.h"
#include "engine/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Decodes UTF-8 where it is well formed; every other byte b becomes a lone
/// surrogate, 0xDC00 | b for a stray continuation byte and 0xD800 | b for any
/// other, so that both halves of a surrogate pair can turn up alone.
std::u16string decodeLeniently(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (const std::optional<tallyleaf::Utf8Sequence> sequence = tallyleaf::readUtf8Sequence(bytes, at)) {
            tallyleaf::appendUtf16(text, sequence->codePoint);
            at += sequence->length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        text.push_back(static_cast<char16_t>(((byte & 0xC0) == 0x80 ? 0xDC00 : 0xD800) | byte));
        ++at;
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
    const std::u16string note = decodeLeniently(std::string_view(reinterpret_cast<const char *>(data), size));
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
