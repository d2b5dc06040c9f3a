#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expression_parser.h"

namespace tallyleaf {

/// What the results column shows for one note line: nothing (""), "Error", or
/// a formatted number. Text is UTF-16, the editor's own encoding, so the window
/// shows it without re-encoding. Short texts (every formatted number below
/// 2^63 in magnitude) live inside the object; only huge whole numbers need
/// the heap.
class LineResult {
public:
    /// The result of a line that holds no expression: text "", not a value.
    static LineResult none() noexcept { return LineResult(); }
    /// The result of a line whose expression failed: text "Error", not a value.
    static LineResult error() noexcept;
    /// The result of a line with the finite value `v`, shown through formatNumber.
    static LineResult number(double v);

    LineResult() noexcept {}
    LineResult(const LineResult &other);
    LineResult &operator=(const LineResult &other);
    LineResult(LineResult &&other) noexcept;
    LineResult &operator=(LineResult &&other) noexcept;
    ~LineResult();

    std::u16string_view text() const noexcept
    {
        return m_onHeap ? std::u16string_view(*heapText()) : std::u16string_view(m_text, m_size);
    }
    /// True exactly when the line produced a finite number.
    bool isValue() const noexcept { return m_isValue; }
    /// True for the "Error" result.
    bool isError() const noexcept { return m_isError; }

    static constexpr std::size_t InlineCapacity = 30;

private:
    friend class CalcEngine; // fills its results in place

    /// Sets the text of a value from ASCII characters, inline when they fit.
    void setNumber(double v);
    void setError() noexcept;
    void takeFrom(LineResult &other) noexcept;
    void release() noexcept;

    /// A long text lives on the heap, its pointer stored in the inline room,
    /// so that a result fills no more than one 64-byte cache line. Only the
    /// first m_size inline characters are ever written or read.
    std::u16string *heapText() const noexcept
    {
        std::u16string *text = nullptr;
        std::memcpy(&text, m_text, sizeof text);
        return text;
    }
    void setHeapText(std::u16string *text) noexcept { std::memcpy(m_text, &text, sizeof text); }

    char16_t m_text[InlineCapacity];
    std::uint8_t m_size = 0;
    bool m_onHeap = false;
    bool m_isValue = false;
    bool m_isError = false;
};

/// A line cut down to what gets evaluated. Both views point into the line.
struct ParsedLine {
    std::u16string_view expression;          ///< never empty
    std::optional<std::u16string_view> variable; ///< set for an assignment line
};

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

/// Evaluates a note one line at a time, first to last, keeping what later
/// lines can refer to: the variables in force and every earlier line's value.
/// Lines are handed in one at a time and need not outlive the call, so a
/// caller can stream a note or read it piece by piece.
///
/// rewind() goes back to any earlier line, so that a caller which keeps the
/// outcomes of a long note can evaluate again from its first changed line
/// only. To make that cheap, the variables in force are saved every so many
/// lines (checkpoints); going back restores the nearest checkpoint at or
/// before the line and replays the assignments of the lines in between from
/// a log, without evaluating them again.
class NoteEvaluator {
public:
    enum class Checkpoints : std::uint8_t { Keep, None };

    /// With Checkpoints::None, rewind() replays the assignment log from the
    /// note's start; memory then grows by the values alone (8 bytes a line).
    explicit NoteEvaluator(Checkpoints checkpoints = Checkpoints::Keep);

    /// Evaluates the next line, line lineCount() + 1 of the note.
    LineOutcome evaluateNext(std::u16string_view line);

    /// How many lines have been evaluated.
    std::size_t lineCount() const noexcept { return m_values.size(); }
    /// The outcome of line `index` + 1, for `index` below lineCount().
    LineOutcome outcome(std::size_t index) const noexcept;

    /// Forgets the lines from line `index` + 1 on: the next evaluateNext()
    /// evaluates line `index` + 1 with the variables assigned above it. Does
    /// nothing when `index` is not below lineCount().
    void rewind(std::size_t index);

    /// The fewest lines between two checkpoints; more when many variables
    /// are in force, so that saving them costs at most a slot per line.
    static constexpr std::size_t MinCheckpointInterval = 512;

private:
    struct Assignment {
        std::size_t line;
        std::size_t name; ///< the place of the variable map's copy of the name
        std::size_t length;
        std::uint32_t hash;
    };
    struct Checkpoint {
        std::size_t line; ///< the variables as they are before this line
        std::size_t assignments; ///< the log's length at that line
        VariableMap::Saved variables;
    };

    std::vector<double> m_values; ///< a finite value, or one of two NaNs for none and error
    VariableMap m_variables;
    std::vector<Assignment> m_assignments;
    std::vector<Checkpoint> m_checkpoints;
    bool m_keepCheckpoints;
    std::size_t m_nextCheckpoint;
    std::u16string m_substituted;
    std::vector<KnownLiteral> m_known;
};

/// Evaluates the lines of a note, first to last, with one variable map shared
/// by all lines of one evaluate() call. Keeps nothing between calls. The views
/// given to it must stay valid for the engine's lifetime.
class CalcEngine {
public:
    explicit CalcEngine(std::vector<std::u16string_view> lines);

    /// Splits note text at every line feed, keeping empty pieces: "" is one
    /// empty line and a text ending in "\n" ends in an empty line.
    static std::vector<std::u16string_view> splitLines(std::u16string_view text);

    /// One result per line, in order. Never throws, whatever the input.
    std::vector<LineResult> evaluate() const;

    /// Decides whether a line holds an expression and whether it assigns.
    static std::optional<ParsedLine> extractExpression(std::u16string_view line);

private:
    std::vector<std::u16string_view> m_lines;
};

/// The display text of a finite value: whole numbers as exact decimal digits,
/// others rounded to ten decimals (exact ties away from zero) with trailing
/// zeros removed. "." is always the decimal point.
std::u16string formatNumber(double v);

/// The text that a "$N" reference to a line with value `v` is replaced by:
/// the shortest round-trip digits, plain between 1e-6 and 1e21 with ".0" on
/// whole numbers, exponent notation otherwise.
std::u16string referenceText(double v);

} // namespace tallyleaf
