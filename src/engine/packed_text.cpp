// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/packed_text.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace tallyleaf {

// Narrows the literal to bytes for from_chars, noting on the way whether a nonzero digit precedes
// the point, which later settles an out-of-range result.
std::optional<double> convertLongLiteral(std::u16string_view literal)
{
    std::array<char, 128> local{};
    std::string heap;
    char *text = local.data();
    // Exactly 128 characters still fit, as from_chars needs no terminator.
    if (literal.size() > local.size()) {
        heap.resize(literal.size());
        text = heap.data();
    }
    bool nonZeroBeforePoint = false;
    bool beforePoint = true;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char c = static_cast<char>(literal[i]);
        if (c == '.')
            beforePoint = false;
        else if (beforePoint && c != '0')
            nonZeroBeforePoint = true;
        text[i] = c;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text, text + literal.size(), value, std::chars_format::fixed);
    // The value is left unmodified here: a 1 with 400 zeros after it gives infinity, 0.0
    // otherwise.
    if (ec == std::errc::result_out_of_range)
        return nonZeroBeforePoint ? std::numeric_limits<double>::infinity() : 0.0;
    // Parsing stops early at a second point, so "1.2.3" is rejected rather than read as 1.2.
    if (ec != std::errc() || end != text + literal.size())
        return std::nullopt;
    return value;
}

} // namespace tallyleaf
