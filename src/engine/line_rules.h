// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tallyleaf {

/// A line cut down to what gets evaluated. Both views point into the line.
struct ParsedLine {
    std::u16string_view expression;          ///< never empty
    std::optional<std::u16string_view> variable; ///< set for an assignment line
};

/// The expression of a line, with what the scan that found it learned on
/// the way, so that evaluating it needs no second pass over the line.
struct LineExpression {
    ParsedLine parsed;
    bool hasReference = false;      ///< the expression holds a "$" that may start a line reference
    std::uint32_t variableHash = 0; ///< VariableMap's hash of the assigned name, if any
};

/// Applies the line rules, in order; the first that applies decides: blank
/// lines and comments hold nothing, then an assignment, then a label's value,
/// then a line that looks like an expression as a whole; anything else is
/// text and gives nothing.
std::optional<LineExpression> findExpression(std::u16string_view line) noexcept;

/// What a line comes to when it reads as one expression as a whole: the
/// line rules' first steps alone, without looking through the expression.
/// When the candidate text evaluates, it holds no colon, no "$" and no line
/// terminator, since none of them is part of an expression; the rules then
/// take it as it is (an assignment), or by the characters it holds.
struct LineCandidate {
    std::u16string_view content; ///< the line without white space at its ends
    std::u16string_view text;    ///< never empty: all of `content`, or what follows an assignment's "="
    std::optional<std::u16string_view> variable; ///< the name, when the line begins as an assignment
    std::uint32_t variableHash = 0;
};

/// The candidate of `line`; none for a blank or a comment line, which hold
/// nothing whatever follows.
std::optional<LineCandidate> findCandidate(std::u16string_view line) noexcept;

/// The rest of the line rules for a candidate: what findExpression() gives
/// for its line.
std::optional<LineExpression> findExpression(const LineCandidate &candidate) noexcept;

} // namespace tallyleaf
