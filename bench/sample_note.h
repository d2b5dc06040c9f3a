// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A note of realistic content for the benchmarks: what a user of a
// calculator notepad writes, in blocks of twenty lines.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tallyleaf::bench {

/// Appends the decimal digits of `n` and, when `decimals` is set, two
/// decimals taken from `fraction`.
inline void appendNumber(std::u16string &text, std::uint32_t n, std::uint32_t fraction = 0, bool decimals = false)
{
    const std::string digits = std::to_string(n);
    text.append(digits.begin(), digits.end());
    if (decimals) {
        const std::string cents = std::to_string(100 + fraction % 100);
        text.push_back(u'.');
        text.append(cents.begin() + 1, cents.end());
    }
}

/// A note of `lineCount` lines in blocks of twenty: assignments, labels,
/// references to the lines just above, percentages, functions, comments,
/// plain text, blank lines and lines that fail. Numbers vary from block to
/// block, so the parser never sees the same line twice in a row.
inline std::u16string makeNote(std::size_t lineCount)
{
    std::u16string text;
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (std::size_t line = 1; line <= lineCount; ++line) {
        if (line > 1)
            text.push_back(u'\n');
        switch ((line - 1) % 20) {
        case 0: text += u"# Budget, week "; appendNumber(text, static_cast<std::uint32_t>(line / 20 + 1)); break;
        case 1: text += u"rent = "; appendNumber(text, 900 + next(600)); break;
        case 2: text += u"food = "; appendNumber(text, 50 + next(80), next(100), true); text += u" * 7"; break;
        case 3: text += u"Transport: "; appendNumber(text, 2 + next(5)); text += u" * 2.75 + 12.50"; break;
        case 4: text += u"total = rent + food + $"; appendNumber(text, static_cast<std::uint32_t>(line - 1)); break;
        case 5: text += u"tax = total * "; appendNumber(text, 5 + next(20)); text += u"%"; break;
        case 6: text += u"Net: total - tax"; break;
        case 7: text += u"$"; appendNumber(text, static_cast<std::uint32_t>(line - 2)); text += u" / 12"; break;
        case 8: text += u""; break;
        case 9: text += u"// savings plan for the month"; break;
        case 10: text += u"rate = 0."; appendNumber(text, 1 + next(9)); break;
        case 11: text += u"savings: total * rate + 200 + 10%"; break;
        case 12: text += u"sqrt("; appendNumber(text, next(10000)); text += u") * 2^3"; break;
        case 13: text += u"Meeting 10-11 with Sam"; break;
        case 14: text += u"buy milk and bread"; break;
        case 15: text += u"angle: sin(pi / "; appendNumber(text, 2 + next(10)); text += u") + cos(0)"; break;
        case 16: text += u"Note: call the bank"; break;
        case 17: text += u"("; appendNumber(text, next(1000), next(100), true); text += u" mod 7) * -1"; break;
        case 18: text += u"count = count + 1"; break;
        case 19: text += u"$"; appendNumber(text, static_cast<std::uint32_t>(line - 12)); text += u" + $";
                 appendNumber(text, static_cast<std::uint32_t>(line - 8)); break;
        }
    }
    return text;
}

/// A note of `lineCount` lines in which every line assigns a name of its
/// own from one set on the first line: the variables in force grow with the
/// note.
inline std::u16string makeNamesNote(std::size_t lineCount)
{
    std::u16string text = u"rate = 0.2";
    for (std::size_t line = 2; line <= lineCount; ++line) {
        text += u"\nx";
        appendNumber(text, static_cast<std::uint32_t>(line));
        text += u" = 12.5 * rate + ";
        appendNumber(text, static_cast<std::uint32_t>(line % 97));
    }
    return text;
}

} // namespace tallyleaf::bench
