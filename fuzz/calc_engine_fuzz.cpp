// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz entry point over the engine: the input is a note in UTF-8, decoded
// leniently so that any byte string becomes some UTF-16 text. Malformed bytes
// turn into lone surrogates, which the engine must take like any other
// character. libFuzzer drives it in the fuzz build; replay_main.cpp runs the
// seeds of fuzz/corpus through it as tests in every build. The same lines
// also go through the evaluator a line at a time, as bytes where they are
// ASCII, against their UTF-16 form.

#include "engine/calc_engine.h"
#include "engine/utf8.h"

#include <algorithm>
#include <bit>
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

    // tallyleaf-eval hands a line of ASCII bytes to the evaluator as bytes:
    // every outcome must be the one the line's UTF-16 form gives.
    tallyleaf::NoteEvaluator wide(tallyleaf::NoteEvaluator::History::None);
    tallyleaf::NoteEvaluator bytes(tallyleaf::NoteEvaluator::History::None);
    std::string ascii;
    for (const std::u16string_view line : lines) {
        const tallyleaf::LineOutcome expected = wide.evaluateNext(line);
        ascii.assign(line.size(), '\0');
        for (std::size_t i = 0; i < line.size(); ++i)
            ascii[i] = static_cast<char>(line[i]);
        const bool sameUnits = std::equal(line.begin(), line.end(), ascii.begin(), [](char16_t unit, char byte) {
            return unit == static_cast<char16_t>(static_cast<unsigned char>(byte));
        });
        const tallyleaf::LineOutcome got = sameUnits && tallyleaf::isAsciiWithoutNul(ascii)
                                               ? bytes.evaluateNextAscii(ascii)
                                               : bytes.evaluateNext(line);
        if (got.kind != expected.kind ||
            std::bit_cast<std::uint64_t>(got.value) != std::bit_cast<std::uint64_t>(expected.value))
            std::abort();
    }
    return 0;
}
