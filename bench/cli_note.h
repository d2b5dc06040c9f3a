// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A note of arithmetic lines for measuring the command-line tool: every line
// an expression of three to eight operators over whole numbers and decimals,
// with powers, sin, cos and sqrt, and parentheses. Seeded, so that every run
// and every program sees the same note.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tallyleaf::bench {

class ArithmeticNoteWriter {
public:
    explicit ArithmeticNoteWriter(std::uint32_t seed) : m_seed(seed) {}

    /// Appends one expression line, without its line feed.
    void appendLine(std::string &out)
    {
        int operators = 3 + int(next(6));
        appendTerm(out, operators);
        bool powered = false;
        while (operators > 0) {
            const std::uint32_t pick = next(10);
            if (pick == 0 && !powered) {
                // A power keeps its exponent small and never repeats, so
                // that values stay finite.
                out += " ^ ";
                out += char('2' + next(2));
                --operators;
                powered = true;
                continue;
            }
            powered = false;
            static constexpr const char *Binary[] = {" + ", " - ", " * ", " / "};
            out += Binary[(pick - 1) % 4];
            --operators;
            appendTerm(out, operators);
        }
    }

    /// A note of `lineCount` lines, each ended by a line feed.
    std::string note(std::size_t lineCount)
    {
        std::string out;
        out.reserve(lineCount * 40);
        for (std::size_t i = 0; i < lineCount; ++i) {
            appendLine(out);
            out += '\n';
        }
        return out;
    }

private:
    std::uint32_t next(std::uint32_t range)
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return (m_seed >> 8) % range;
    }

    void appendNumber(std::string &out)
    {
        out += std::to_string(1 + next(999));
        if (next(2) == 0) {
            out += '.';
            out += std::to_string(next(100));
        }
    }

    /// A number, a function of a number, or a parenthesised pair that spends
    /// one of the line's operators.
    void appendTerm(std::string &out, int &operatorsLeft)
    {
        switch (next(5)) {
        case 0:
            static constexpr const char *Functions[] = {"sin(", "cos(", "sqrt("};
            out += Functions[next(3)];
            appendNumber(out);
            out += ')';
            return;
        case 1:
            if (operatorsLeft > 1) {
                out += '(';
                appendNumber(out);
                out += next(2) ? " + " : " * ";
                appendNumber(out);
                out += ')';
                --operatorsLeft;
                return;
            }
            [[fallthrough]];
        default:
            appendNumber(out);
        }
    }

    std::uint32_t m_seed;
};

/// The default note: 200,000 lines.
inline constexpr std::size_t CliNoteLines = 200'000;
inline constexpr std::uint32_t CliNoteSeed = 20261215;

inline std::string makeArithmeticNote(std::size_t lineCount = CliNoteLines)
{
    return ArithmeticNoteWriter(CliNoteSeed).note(lineCount);
}

} // namespace tallyleaf::bench
