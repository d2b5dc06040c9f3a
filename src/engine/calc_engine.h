#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
