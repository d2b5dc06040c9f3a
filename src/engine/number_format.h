// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace tallyleaf {

/// The display text of a finite value: whole numbers as exact decimal digits,
/// others rounded to ten decimals (exact ties away from zero) with trailing
/// zeros removed. "." is always the decimal point.
std::u16string formatNumber(double v);

/// The text that a "$N" reference to a line with value `v` is replaced by:
/// the shortest round-trip digits, plain between 1e-6 and 1e21 with ".0" on
/// whole numbers, exponent notation otherwise.
std::u16string referenceText(double v);

/// Room for any display text: the exact digits of the largest double (309),
/// a sign, and some spare.
constexpr std::size_t MaxDisplayLength = 320;

/// Room for any reference text ("-1.2345678901234567e-308" and the like).
constexpr std::size_t MaxReferenceLength = 32;

/// Below this magnitude a display text has at most MaxShortDisplayLength
/// characters: up to 19 digits of a whole number, or 16 digits, a point and
/// ten decimals, and a sign.
constexpr double ShortDisplayLimit = 9223372036854775808.0; // 2^63
constexpr std::size_t MaxShortDisplayLength = 28;

/// Writes the display text of the finite value `v` (see formatNumber) into
/// `out`, which holds MaxDisplayLength characters, or MaxShortDisplayLength
/// when the magnitude of `v` lies below ShortDisplayLimit; returns its length.
std::size_t writeDisplayText(double v, char16_t *out) noexcept;
/// The same text as ASCII, for output that is bytes.
std::size_t writeDisplayText(double v, char *out) noexcept;

/// Writes the text that replaces a "$N" reference to a line worth `v` (see
/// referenceText) as ASCII into `out`, which holds MaxReferenceLength
/// characters; returns its length.
std::size_t writeReferenceText(double v, char *out) noexcept;

} // namespace tallyleaf
