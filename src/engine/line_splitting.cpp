// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/line_splitting.h"

#include "engine/sse2.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tallyleaf {

namespace {

#if TALLYLEAF_HAS_SSE2
__m128i lineFeedsAt(const char16_t *text, std::size_t at) noexcept
{
    return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at)), _mm_set1_epi16(u'\n'));
}
#endif

std::size_t countLineFeeds(std::u16string_view text) noexcept
{
    std::size_t count = 0;
    std::size_t at = 0;
#if TALLYLEAF_HAS_SSE2
    // Each 16-bit lane counts the line feeds that it saw (a match is -1), and
    // is added up before it could overflow.
    constexpr std::size_t BlocksPerRound = 0x7FFF;
    while (at + 8 <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        const std::size_t roundEnd = std::min(text.size() - 8, at + 8 * (BlocksPerRound - 1));
        for (; at <= roundEnd; at += 8)
            lanes = _mm_sub_epi16(lanes, lineFeedsAt(text.data(), at));
        alignas(16) std::uint16_t counts[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(counts), lanes);
        for (const std::uint16_t c : counts)
            count += c;
    }
#endif
    for (; at < text.size(); ++at)
        count += text[at] == u'\n';
    return count;
}

/// Calls `found` with the index of every line feed of `text`, in order.
template <typename Found>
void forEachLineFeed(std::u16string_view text, Found &&found)
{
    std::size_t at = 0;
#if TALLYLEAF_HAS_SSE2
    for (; at + 16 <= text.size(); at += 16) {
        // Sixteen comparisons narrowed to one byte each: one mask bit per character.
        const __m128i feeds = _mm_packs_epi16(lineFeedsAt(text.data(), at), lineFeedsAt(text.data(), at + 8));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(feeds)); mask != 0; mask &= mask - 1)
            found(at + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == u'\n')
            found(at);
    }
}

} // namespace

std::vector<std::u16string_view> splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    lines.reserve(countLineFeeds(text) + 1);
    const char16_t *const data = text.data();
    std::size_t start = 0;
    forEachLineFeed(text, [&](std::size_t at) {
        lines.emplace_back(data + start, at - start);
        start = at + 1;
    });
    lines.emplace_back(data + start, text.size() - start);
    return lines;
}

} // namespace tallyleaf
