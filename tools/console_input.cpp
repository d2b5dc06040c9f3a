// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_input.h"

namespace tallyleaf::cli {

namespace {

constexpr char16_t EndOfInput = 0x1A;
constexpr char32_t Replacement = 0xFFFD;

bool isHigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// `code` must not be a surrogate: nothing here checks for one, so take and finish pass Replacement
// in its place.
void ConsoleInput::append(char32_t code, std::string &out) const
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::string ConsoleInput::take(std::u16string_view units)
{
    std::string out;
    if (m_ended)
        return out;
    out.reserve(units.size() * 3);
    for (const char16_t unit : units) {
        // A high surrogate kept from the unit before, perhaps in an earlier call, is settled
        // first. D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Before any other unit it
        // becomes U+FFFD, and that unit is still handled below, so a Ctrl+Z there ends the input
        // all the same.
        if (m_highSurrogate != 0) {
            const char16_t high = m_highSurrogate;
            m_highSurrogate = 0;
            if (isLow(unit)) {
                append(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00), out);
                continue;
            }
            append(Replacement, out);
        }
        if (unit == EndOfInput) {
            m_ended = true;
            return out;
        }
        // A high surrogate writes nothing yet; a low one that gets here had no high one before it.
        if (isHigh(unit))
            m_highSurrogate = unit;
        else
            append(isLow(unit) ? Replacement : char32_t(unit), out);
    }
    return out;
}

std::string ConsoleInput::finish()
{
    std::string out;
    if (m_highSurrogate != 0 && !m_ended)
        append(Replacement, out);
    m_highSurrogate = 0;
    // From here on take returns nothing, and so does a second finish.
    m_ended = true;
    return out;
}

} // namespace tallyleaf::cli
