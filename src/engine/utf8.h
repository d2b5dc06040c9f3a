// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallyleaf {

/// One well-formed UTF-8 sequence: the code point it encodes and its length
/// in bytes (1 to 4).
struct Utf8Sequence {
    char32_t codePoint;
    std::size_t length;
};

/// Reads the sequence that starts at `bytes[at]` (with `at` inside `bytes`)
/// as strict UTF-8: nothing when it is ill-formed, that is a stray
/// continuation byte, a byte that never occurs (C0, C1, F5 to FF), an
/// overlong form, an encoded surrogate (U+D800 to U+DFFF), a code point
/// above U+10FFFF, or a sequence cut short by the end of `bytes` or by a
/// byte that does not continue it.
std::optional<Utf8Sequence> readUtf8Sequence(std::string_view bytes, std::size_t at) noexcept;

/// Appends the Unicode scalar value `codePoint` to `text` as one UTF-16
/// unit, or as a surrogate pair above U+FFFF.
void appendUtf16(std::u16string &text, char32_t codePoint);

/// The UTF-16 text of a byte string, and where it stopped being UTF-8.
struct Utf8Decoding {
    /// Every code point before the first ill-formed sequence.
    std::u16string text;
    /// The offset of the first byte of the first ill-formed sequence; none
    /// when all of the bytes are well-formed UTF-8.
    std::optional<std::size_t> errorOffset;
};

/// Decodes strict UTF-8 (see readUtf8Sequence) into UTF-16. A byte order
/// mark and NUL characters are kept like any other character.
Utf8Decoding decodeUtf8(std::string_view bytes);

/// Decodes strict UTF-8 like decodeUtf8, appending the UTF-16 text to `text`
/// and reusing its storage. Runs of ASCII are widened many bytes at a time.
/// Returns the offset in `bytes` of the first ill-formed sequence, with
/// everything before it appended, or none when all of `bytes` is well-formed.
std::optional<std::size_t> appendUtf8AsUtf16(std::string_view bytes, std::u16string &text);

/// Decodes strict UTF-8 like appendUtf8AsUtf16 into `out`, which has room
/// for bytes.size() units, and sets `written` to the count of units it
/// wrote. Returns the offset of the first ill-formed sequence, if any.
std::optional<std::size_t> decodeUtf8Into(std::string_view bytes, char16_t *out, std::size_t &written) noexcept;

} // namespace tallyleaf
