// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/line_result.h"
#include "engine/expression_parser.h"
#include "engine/line_rules.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf {

/// What one line of a note came to: nothing, a failure, or a finite value.
struct LineOutcome {
    enum class Kind : std::uint8_t { None, Error, Value };
    Kind kind = Kind::None;
    double value = 0.0; ///< set for Kind::Value only

    bool isValue() const noexcept { return kind == Kind::Value; }
    bool isError() const noexcept { return kind == Kind::Error; }
    /// The result shown for the line.
    LineResult result() const;
    friend bool operator==(const LineOutcome &, const LineOutcome &) = default;
};

/// One double a line, in pieces that never move, so that the values of a
/// long note grow without ever being copied. Pieces stay when the values are
/// cut short, for the lines that follow.
class LineValues {
public:
    std::size_t size() const noexcept { return m_size; }
    double operator[](std::size_t index) const noexcept { return m_pieces[index >> PieceBits][index & (PieceSize - 1)]; }
    void push_back(double value)
    {
        if ((m_size >> PieceBits) == m_pieces.size())
            m_pieces.push_back(std::make_unique_for_overwrite<double[]>(PieceSize));
        m_pieces[m_size >> PieceBits][m_size & (PieceSize - 1)] = value;
        ++m_size;
    }
    /// Keeps the first `count` values.
    void truncate(std::size_t count) noexcept { m_size = std::min(m_size, count); }

private:
    static constexpr unsigned PieceBits = 14; // 128 KiB a piece
    static constexpr std::size_t PieceSize = std::size_t(1) << PieceBits;
    std::vector<std::unique_ptr<double[]>> m_pieces;
    std::size_t m_size = 0;
};

/// Evaluates a note one line at a time, first to last, keeping what later
/// lines can refer to: the variables in force and every earlier line's value.
/// Lines are handed in one at a time and need not outlive the call, so a
/// caller can stream a note or read it piece by piece.
///
/// rewind() goes back to any earlier line, so that a caller which keeps the
/// outcomes of a long note evaluates again from its first changed line only.
/// Going back costs the same at any line of any note: the variable map keeps
/// every assignment with its line and forgets those of the lines given up
/// without visiting them (see VariableMap).
class NoteEvaluator {
public:
    /// What the evaluator keeps so that rewind() can go back.
    enum class History : std::uint8_t {
        Full, ///< every assignment with its line: rewind() anywhere
        None, ///< nothing but the values (8 bytes a line) and the variables in force: rewind() only to the start
    };

    explicit NoteEvaluator(History history = History::Full);

    /// Evaluates the next line, line lineCount() + 1 of the note.
    LineOutcome evaluateNext(std::u16string_view line);

    /// How many lines have been evaluated.
    std::size_t lineCount() const noexcept { return m_values.size(); }
    /// The outcome of line `index` + 1, for `index` below lineCount().
    LineOutcome outcome(std::size_t index) const noexcept;

    /// Forgets the lines from line `index` + 1 on: the next evaluateNext()
    /// evaluates line `index` + 1 with the variables assigned above it. Does
    /// nothing when `index` is not below lineCount(). Without history, any
    /// rewind goes back to the start of the note.
    void rewind(std::size_t index);

private:
    /// Records the outcome of the line being evaluated: none for a line
    /// without an expression, NaN or an infinity for a failure (which
    /// assigns nothing), or a finite value, stored under `variable` if set.
    LineOutcome settle(std::optional<double> value, const std::u16string_view *variable, std::uint32_t variableHash);

    LineValues m_values; ///< a finite value, or one of two NaNs for none and error
    bool m_keepHistory;
    VariableMap m_variables;
    std::u16string m_substituted;
    std::vector<KnownLiteral> m_known;
};

/// Evaluates the lines of a note, first to last, with one variable map shared
/// by all lines of one evaluate() call. Keeps nothing between calls. The views
/// given to it must stay valid for the engine's lifetime.
class CalcEngine {
public:
    explicit CalcEngine(std::vector<std::u16string_view> lines);

    /// The lines of note text as the engine takes them (see splitLines in
    /// engine/line_splitting.h).
    static std::vector<std::u16string_view> splitLines(std::u16string_view text);

    /// One result per line, in order. Never throws, whatever the input.
    std::vector<LineResult> evaluate() const;

    /// Decides whether a line holds an expression and whether it assigns
    /// (the line rules of engine/line_rules.h).
    static std::optional<ParsedLine> extractExpression(std::u16string_view line);

private:
    std::vector<std::u16string_view> m_lines;
};

} // namespace tallyleaf
