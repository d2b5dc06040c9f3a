#pragma once

#include "engine/line_result.h"
#include "engine/line_rules.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tallyleaf {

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
