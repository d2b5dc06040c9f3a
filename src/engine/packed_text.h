// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/sse2.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace tallyleaf {

// The text of an expression as ExpressionParser reads it: a copy packed one
// byte a character with zeros after it, so that no read checks the end, and
// the number literals too long for the reader's own conversion.

/// The zeros after a packed copy.
inline constexpr std::size_t Padding = 16;

/// Copies the `size` units of `units` into `out` one byte each, followed by
/// Padding zeros. Returns false when a unit is NUL or lies beyond ASCII:
/// no expression holds either, so the reading fails without looking further.
inline bool packAscii(const char16_t *units, std::size_t size, unsigned char *out) noexcept
{
#if TALLYLEAF_HAS_SSE2
    if (size >= 16) {
        // Sixteen units at a time, the last sixteen overlapping what came
        // before, so that no unit is copied one by one.
        const __m128i zero = _mm_setzero_si128();
        __m128i rejected = zero;
        const auto pack = [&](std::size_t at) noexcept {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at + 8));
            const __m128i beyondAscii = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
            const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
            rejected = _mm_or_si128(rejected, _mm_or_si128(beyondAscii, nul));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_packus_epi16(a, b));
        };
        std::size_t i = 0;
        for (; i + 16 < size; i += 16)
            pack(i);
        pack(size - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size), zero);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(rejected, zero)) == 0xFFFF;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c == 0 || c >= 0x80)
            return false;
        out[i] = static_cast<unsigned char>(c);
    }
    std::memset(out + size, 0, Padding);
    return true;
}

/// Every power of ten that a double holds exactly.
inline constexpr std::array<double, 23> ExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

/// Converts a literal of digits with at most one "." that the reader's
/// short path could not take. The literal has no exponent, so when the
/// conversion reports a result out of range, the digits alone tell which way
/// it went.
std::optional<double> convertLongLiteral(std::u16string_view literal);

} // namespace tallyleaf
