#pragma once

// The processing of tallyleaf-eval, apart from the operating system: UTF-8
// note lines in, one result line each out, a line at a time.

#include "engine/calc_engine.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallyleaf::cli {

/// Evaluates a note as its bytes arrive. Keeps only what later lines can
/// refer to (the variables in force and every earlier line's value), so the
/// whole note is never held at once.
class NoteStream {
public:
    /// Evaluates the complete lines at the start of `bytes`, each ended by a
    /// line feed, and appends one result line for each to `out`. Returns how
    /// many bytes it used: through the last line feed, or up to the start of
    /// the line holding ill-formed UTF-8 (see errorOffset()).
    std::size_t feed(std::string_view bytes, std::string &out);

    /// Evaluates `line`, the note's last line (it holds no line feed), and
    /// appends its result line to `out`. Returns false when it is not UTF-8.
    bool finish(std::string_view line, std::string &out);

    /// Evaluates the next line, `line` without its line feed. Returns none
    /// when the line is not UTF-8 (see errorOffset()).
    std::optional<LineOutcome> evaluateLine(std::string_view line);

    /// The offset from the start of the note of the first ill-formed UTF-8
    /// sequence met; once set, nothing more is evaluated.
    std::optional<std::size_t> errorOffset() const noexcept { return m_errorOffset; }

private:
    NoteEvaluator m_evaluator{NoteEvaluator::History::None};
    std::u16string m_line;
    std::size_t m_offset = 0; ///< where in the note the next line starts
    std::optional<std::size_t> m_errorOffset;
};

/// Appends the result text of `outcome` to `out`: digits, "-" and ".",
/// "Error", or nothing.
void appendResultText(const LineOutcome &outcome, std::string &out);

/// The whole path for a note held in memory: `output` becomes what
/// tallyleaf-eval prints for `input`. Returns false, with `output` holding
/// the result lines before the bad one, when `input` is not UTF-8.
bool processNote(std::string_view input, std::string &output);

} // namespace tallyleaf::cli
