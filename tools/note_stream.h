// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The processing of tallyleaf-eval, apart from the operating system: UTF-8
// note lines in, one result line each out, a line at a time.

#include "engine/calc_engine.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallyleaf::cli {

/// The longest note line taken, in bytes without its line feed: 16 MiB.
/// A longer line ends the evaluation, so that an input without line feeds
/// (a device that never ends, a binary file) is never held whole.
constexpr std::size_t MaxLineBytes = std::size_t(16) << 20;

/// Evaluates a note as its bytes arrive. Keeps only what later lines can
/// refer to (the variables in force and every earlier line's value), so the
/// whole note is never held at once.
class NoteStream {
public:
    /// Evaluates the complete lines at the start of `bytes`, each ended by a
    /// line feed, and appends one result line for each to `out`. Returns how
    /// many bytes it used: through the last line feed, or up to the start of
    /// the line that failed (see failure()). The unfinished line after the
    /// last line feed fails once it is longer than MaxLineBytes.
    std::size_t feed(std::string_view bytes, std::string &out);

    /// Evaluates `line`, the note's last line (it holds no line feed), and
    /// appends its result line to `out`. Returns false when it fails.
    bool finish(std::string_view line, std::string &out);

    /// Evaluates the next line, `line` without its line feed. Returns none
    /// when the line is not UTF-8 or is longer than MaxLineBytes (see
    /// failure()).
    std::optional<LineOutcome> evaluateLine(std::string_view line);

    /// The offset from the start of the note of the first ill-formed UTF-8
    /// sequence met; once set, nothing more is evaluated.
    std::optional<std::size_t> errorOffset() const noexcept { return m_errorOffset; }

    /// Why evaluation stopped, for a one-line message (ill-formed UTF-8 and
    /// where, or the line that is too long), or none while it goes on.
    std::optional<std::string> failure() const;

    /// The number, from 1, of the line evaluated next.
    std::size_t lineNumber() const noexcept { return m_lines + 1; }

private:
    NoteEvaluator m_evaluator{NoteEvaluator::History::None};
    std::u16string m_line;
    std::size_t m_offset = 0; ///< where in the note the next line starts
    std::size_t m_lines = 0;  ///< how many lines were evaluated
    std::optional<std::size_t> m_errorOffset;
    bool m_lineTooLong = false;
};

/// The message for a line over MaxLineBytes: which line, and the limit.
std::string longLineMessage(std::size_t lineNumber);

/// Appends the result text of `outcome` to `out`: digits, "-" and ".",
/// "Error", or nothing.
void appendResultText(const LineOutcome &outcome, std::string &out);

/// The whole path for a note held in memory: `output` becomes what
/// tallyleaf-eval prints for `input`. Returns false, with `output` holding
/// the result lines before the bad one, when `input` is not UTF-8 or holds
/// a line longer than MaxLineBytes.
bool processNote(std::string_view input, std::string &output);

} // namespace tallyleaf::cli
