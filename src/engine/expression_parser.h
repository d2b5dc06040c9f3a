// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/variable_map.h"

#include <array>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf {

/// The character classes of expressions: ASCII only, whatever the text's units.
constexpr bool isDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
constexpr bool isLetter(char16_t c) noexcept { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
/// The name characters among ASCII, for a test with one lookup.
inline constexpr std::array<bool, 128> NameCharacters = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c)
        table[c] = isLetter(c) || isDigit(c) || c == u'_';
    return table;
}();
inline bool isNameCharacter(char16_t c) noexcept { return c < NameCharacters.size() && NameCharacters[c]; }

/// A number literal of a text whose value is known beforehand: the digits
/// from `offset` to `offset + length` read as exactly `value`. The text still
/// holds digits there; knowing the value only spares converting them.
struct KnownLiteral {
    std::size_t offset;
    std::size_t length;
    double value;
};

/// What reading an expression gave, and what the text held.
struct ExpressionReading {
    /// The value; none when the text is malformed or any step failed.
    std::optional<double> value;
    /// With a value: whether one of + - * / % ^ ( ) stands in the text.
    bool hasOperation = false;
    /// With a value: whether a number or a ")" stands in the text. A name
    /// may hold digits too; this does not tell about them.
    bool hasNumberOrClose = false;
};

/// Evaluates one arithmetic expression while reading it, in one pass from
/// left to right, without tokens or a tree. Spaces (U+0020 only) may stand
/// between tokens; names are looked up in a variable map that the parser only
/// reads.
///
/// The grammar has four levels (sums, products, powers, signed operands), but
/// the parser runs as one loop instead of one call per level per operand:
/// each level of parentheses waits as one sum and one product, and the
/// left operands of "^" wait on a stack of their own. Nesting therefore costs
/// no call stack, and a failing step simply returns no value. The text is
/// read from a copy packed one byte a character, which a text of over a
/// thousand characters allocates.
class ExpressionParser {
public:
    /// How deeply parentheses, function calls, unary signs and "^" may nest.
    /// Deeper input fails.
    static constexpr int MaxDepth = 1000;

    /// `known` lists literals of `input` whose values are known, in the
    /// order of their offsets.
    ExpressionParser(std::u16string_view input, const VariableMap &variables,
                     std::span<const KnownLiteral> known = {}) noexcept
        : m_input(input), m_variables(variables), m_known(known)
    {
    }

    /// The value of the text when all of it, apart from spaces, is one
    /// expression; nothing when it is malformed or any step failed. Infinities
    /// and NaN are values here. Call once per parser. Throws std::bad_alloc
    /// only when a text of over a thousand characters finds no memory for
    /// its working copy.
    std::optional<double> parse() const { return read().value; }

    /// The same evaluation, with what the reading saw of the text on the way.
    ExpressionReading read() const;

private:
    std::u16string_view m_input;
    const VariableMap &m_variables;
    std::span<const KnownLiteral> m_known;
};

/// The remainder of "%" and "mod": fmod with the sign moved into [0, |b|).
double moduloOf(double a, double b) noexcept;
/// The "^" operator, with its special cases ahead of the math library's pow.
double powerOf(double x, double y) noexcept;

} // namespace tallyleaf
