// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text typed into a Windows console, as tallyleaf-eval reads it: the console
// gives UTF-16 whatever its code page, and the note is read as UTF-8. Kept
// apart from the system calls so that it can be tested anywhere.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallyleaf::cli {

/// Turns the UTF-16 pieces a console read gives into UTF-8, and finds where
/// the typed input ends: at a Ctrl+Z (U+001A), which the user types and then
/// confirms with Enter. What the line held before the Ctrl+Z is kept; the
/// rest of that read is not. A surrogate pair split between two reads is
/// joined; a lone surrogate becomes U+FFFD, so the note stays valid UTF-8.
class ConsoleInput {
public:
    /// Takes one read's units and returns their UTF-8; nothing once ended.
    std::string take(std::u16string_view units);
    /// True once a Ctrl+Z was read: the input is over.
    bool ended() const { return m_ended; }
    /// At the end of the console's input without a Ctrl+Z (the console
    /// closed): the UTF-8 of a high surrogate still waiting for its pair.
    std::string finish();

private:
    void append(char32_t code, std::string &out) const;

    char16_t m_highSurrogate = 0;
    bool m_ended = false;
};

} // namespace tallyleaf::cli
