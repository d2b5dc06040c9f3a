// SPDX-License-Identifier: GPL-3.0-or-later
// The expression reader as it was before it was rewritten for speed, kept
// word for word as the reference that the rewritten one must agree with on
// every input, bit for bit. Its functions are the ones the engine calls
// now, so that the two differ in nothing but their reading.

#include "previous_reading.h"

#include "engine/correct_math.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tallyleaf::test {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double E = 2.718281828459045;
constexpr double Ln10 = 2.302585092994046;

/// Every power of ten that a double holds exactly.
constexpr std::array<double, 23> ExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

/// Converts a literal of digits with at most one "." that the short path
/// could not take. The literal has no exponent, so when the conversion
/// reports a result out of range, the digits alone tell which way it went.
[[gnu::noinline]] std::optional<double> convertLongLiteral(std::u16string_view literal)
{
    std::array<char, 128> local{};
    std::string heap;
    char *text = local.data();
    if (literal.size() > local.size()) {
        heap.resize(literal.size());
        text = heap.data();
    }
    bool nonZeroBeforePoint = false;
    bool beforePoint = true;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char c = static_cast<char>(literal[i]);
        if (c == '.')
            beforePoint = false;
        else if (beforePoint && c != '0')
            nonZeroBeforePoint = true;
        text[i] = c;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text, text + literal.size(), value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range)
        return nonZeroBeforePoint ? std::numeric_limits<double>::infinity() : 0.0;
    if (ec != std::errc() || end != text + literal.size())
        return std::nullopt;
    return value;
}

/// What waits on the parser's stack for the operand being read.
enum Pending : std::uint8_t {
    // Binary operations; their left operand is stored beside them.
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Power,
    // Unary signs.
    Negate,
    Plus,
    // An open "(", alone or after the name of a function.
    Group,
    Sine,
    Cosine,
    Tangent,
    SquareRoot,
    Logarithm,
    NaturalLogarithm,
    Absolute,
    NoFunction,
    // The bottom of the stack, below everything that waits.
    Bottom,
};

/// The stack never holds more than MaxDepth nesting entries (signs, powers,
/// openings), and beside them at most one pending sum and one pending product
/// on the outermost level and inside each opening, above its bottom entry.
constexpr std::size_t StackCapacity = 1 + ExpressionParser::MaxDepth + 2 * (ExpressionParser::MaxDepth + 1);

/// Up to four name characters, which are ASCII, packed one a byte.
constexpr std::uint32_t packedName(std::u16string_view name) noexcept
{
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        packed |= static_cast<std::uint32_t>(name[i]) << (8 * i);
    return packed;
}

/// The function called by `name`, or NoFunction.
Pending functionNamed(std::u16string_view name) noexcept
{
    if (name.size() < 2 || name.size() > 4)
        return NoFunction;
    switch (packedName(name)) {
    case packedName(u"sin"): return Sine;
    case packedName(u"cos"): return Cosine;
    case packedName(u"tan"): return Tangent;
    case packedName(u"sqrt"): return SquareRoot;
    case packedName(u"log"): return Logarithm;
    case packedName(u"ln"): return NaturalLogarithm;
    case packedName(u"abs"): return Absolute;
    default: return NoFunction;
    }
}

/// The value of an opening once its ")" is read: a group gives its contents.
double closeOpening(Pending opening, double x) noexcept
{
    switch (opening) {
    case Sine:
        return correctSin(x);
    case Cosine:
        return correctCos(x);
    case Tangent:
        return correctTan(x);
    case SquareRoot:
        return std::sqrt(x);
    case Logarithm:
        return correctLog(x) / Ln10;
    case NaturalLogarithm:
        return correctLog(x);
    case Absolute:
        return std::fabs(x);
    default:
        return x;
    }
}

/// The binary operation `operation` of `a` and `b`. The four common ones
/// are all computed and one is picked, since a branch on which of them it is
/// would mostly guess wrong.
double applyBinary(Pending operation, double a, double b) noexcept
{
    if (operation == Modulo)
        return moduloOf(a, b);
    if (operation == Power)
        return powerOf(a, b);
    const double results[] = {a + b, a - b, a * b, a / b};
    return results[operation];
}

/// How tightly what waits on the stack binds its right operand: "^" before
/// the products, the products before the sums; 0 for what waits for a ")"
/// or for the end, which no operator applies.
constexpr std::array<std::uint8_t, Bottom + 1> Bindings = [] {
    std::array<std::uint8_t, Bottom + 1> bindings{};
    bindings[Add] = bindings[Subtract] = 1;
    bindings[Multiply] = bindings[Divide] = bindings[Modulo] = 2;
    bindings[Power] = 3;
    return bindings;
}();

bool isSign(Pending p) noexcept { return p == Negate || p == Plus; }

/// What may follow a complete operand, told by its first character.
enum class Follower : std::uint8_t {
    // The binary operators first, so that one comparison tells them.
    Multiply,
    Divide,
    Modulo,
    ModuloWord, ///< the keyword "mod"
    Add,
    Subtract,
    Power,
    Close,
    Other, ///< the end, or anything that cannot follow an operand
};

constexpr std::array<Follower, 128> Followers = [] {
    std::array<Follower, 128> table{};
    table.fill(Follower::Other);
    table['*'] = Follower::Multiply;
    table['/'] = Follower::Divide;
    table['%'] = Follower::Modulo;
    table['m'] = Follower::ModuloWord; // checked for the rest of the keyword
    table['+'] = Follower::Add;
    table['-'] = Follower::Subtract;
    table['^'] = Follower::Power;
    table[')'] = Follower::Close;
    return table;
}();

/// What follows an operand at `pos`, where `c` stands. "mod" counts only
/// when no name character follows it; the character before it is not looked at.
Follower followerAt(char16_t c, const char16_t *text, std::size_t pos, std::size_t size) noexcept
{
    if (c >= Followers.size())
        return Follower::Other;
    const Follower follower = Followers[c];
    if (follower == Follower::ModuloWord &&
        !(pos + 3 <= size && text[pos + 1] == u'o' && text[pos + 2] == u'd' &&
          (pos + 3 == size || !isNameCharacter(text[pos + 3]))))
        return Follower::Other;
    return follower;
}

/// The binding that a follower asks of the operations waiting before it:
/// a product leaves the sums waiting; anything else applies them all.
constexpr std::array<std::uint8_t, 9> FollowerLevels = {2, 2, 2, 2, 1, 1, 1, 1, 1};
/// The pending operation that each binary follower becomes.
constexpr std::array<Pending, 6> FollowerOperations = {Multiply, Divide, Modulo, Modulo, Add, Subtract};

} // namespace

ExpressionReading previousReading(std::u16string_view m_input, const VariableMap &m_variables,
                                   std::span<const KnownLiteral> m_known) noexcept
{
    constexpr std::uint64_t ExactLimit = std::uint64_t(1) << 53;
    const char16_t *const text = m_input.data();
    const std::size_t size = m_input.size();
    std::size_t pos = 0;
    // Skips spaces and returns the next character; NUL, which begins no
    // token, at the end.
    const auto charAt = [&](std::size_t at) noexcept { return at < size ? text[at] : u'\0'; };
    // Tokens mostly stand one space apart or none: the first step goes
    // without a branch, which could only guess which of the two it is.
    const auto peek = [&]() noexcept {
        pos += charAt(pos) == u' ';
        while (charAt(pos) == u' ')
            ++pos;
        return charAt(pos);
    };

    Pending pending[StackCapacity];
    double lefts[StackCapacity];
    pending[0] = Bottom;
    std::size_t top = 1; // entries in use
    int depth = 0;
    ExpressionReading reading;
    constexpr ExpressionReading Failed{};

    // A known literal counts only when the number read would be exactly it.
    auto nextKnown = m_known.begin();
    const auto knownLiteralAt = [&](std::size_t at) noexcept -> const KnownLiteral * {
        while (nextKnown != m_known.end() && nextKnown->offset < at)
            ++nextKnown;
        if (nextKnown == m_known.end() || nextKnown->offset != at)
            return nullptr;
        const std::size_t end = nextKnown->offset + nextKnown->length;
        if (end != size && (isDigit(text[end]) || text[end] == u'.'))
            return nullptr;
        return &*nextKnown++;
    };

    while (true) {
        // An operand is due. Signs and openings wait on the stack for it.
        char16_t c = peek();
        if (c == u'+' || c == u'-' || c == u'(') {
            ++pos;
            if (++depth > ExpressionParser::MaxDepth)
                return Failed;
            reading.hasOperation = true;
            pending[top++] = c == u'+' ? Plus : c == u'-' ? Negate : Group;
            continue;
        }
        double value;
        if (isLetter(c) || c == u'_') {
            const std::size_t start = pos;
            std::uint32_t hash = VariableMap::hashStep(VariableMap::HashSeed, c);
            for (++pos; pos < size && isNameCharacter(text[pos]); ++pos)
                hash = VariableMap::hashStep(hash, text[pos]);
            const std::u16string_view name(text + start, pos - start);
            // Every name followed by "(" calls a function, also a variable's name.
            if (peek() == u'(') {
                const Pending function = functionNamed(name);
                if (function == NoFunction)
                    return Failed;
                ++pos;
                if (++depth > ExpressionParser::MaxDepth)
                    return Failed;
                reading.hasOperation = true;
                pending[top++] = function;
                continue;
            }
            if (name.size() == 2 && name[0] == u'p' && name[1] == u'i') {
                value = Pi;
            } else if (name.size() == 1 && name[0] == u'e') {
                value = E;
            } else if (const double *stored = m_variables.find(name, hash)) {
                value = *stored;
            } else {
                return Failed;
            }
        } else if (const KnownLiteral *known = m_known.empty() ? nullptr : knownLiteralAt(pos)) {
            value = known->value;
            pos += known->length;
            reading.hasNumberOrClose = true;
        } else {
            // A number: digits and at most one ".". Digits gathered into an
            // integer that stays exact in a double, then one correctly rounded
            // division by an exact power of ten, give the correctly rounded
            // value; anything longer takes the general conversion.
            const std::size_t start = pos;
            std::uint64_t mantissa = 0;
            unsigned digit;
            while (pos < size && (digit = static_cast<unsigned>(text[pos]) - u'0') <= 9) {
                mantissa = mantissa * 10 + digit;
                ++pos;
            }
            // Without a point, the character that ended the digits ends the
            // fraction too: no branch needs to guess whether there is one.
            const bool point = charAt(pos) == u'.';
            pos += point;
            const std::size_t fractionStart = pos;
            while ((digit = static_cast<unsigned>(charAt(pos)) - u'0') <= 9) {
                mantissa = mantissa * 10 + digit;
                ++pos;
            }
            const std::size_t fractionDigits = pos - fractionStart;
            const std::size_t length = pos - start;
            const std::size_t digits = length - point;
            if (digits == 0)
                return Failed; // no operand here, or a lone "."
            reading.hasNumberOrClose = true;
            if (digits <= 19 && mantissa < ExactLimit && fractionDigits < ExactPowersOfTen.size()) {
                value = static_cast<double>(mantissa);
                if (fractionDigits != 0)
                    value /= ExactPowersOfTen[fractionDigits];
            } else {
                const std::optional<double> converted = convertLongLiteral(m_input.substr(start, length));
                if (!converted)
                    return Failed;
                value = *converted;
            }
        }

        // The operand is complete: apply what binds tighter than what follows.
        // The loop repeats for each ")" that closes an opening.
        while (true) {
            c = peek();
            // One percent sign per operand; a second "%" is the remainder.
            if (c == u'%') {
                value /= 100.0;
                ++pos;
                reading.hasOperation = true;
                c = peek();
            }
            // The signs waiting for this operand bind tighter than "^".
            while (isSign(pending[top - 1])) {
                if (pending[--top] == Negate)
                    value = -value;
                --depth;
            }
            const Follower follower = followerAt(c, text, pos, size);
            if (follower == Follower::Power) {
                ++pos;
                if (++depth > ExpressionParser::MaxDepth)
                    return Failed;
                reading.hasOperation = true;
                lefts[top] = value;
                pending[top++] = Power;
                break;
            }
            // Apply what waits and binds at least as tightly as what follows:
            // the "^" chain, applied from its end since "^" is right
            // associative, then the product and the sum before this operand.
            const std::uint8_t level = FollowerLevels[static_cast<std::size_t>(follower)];
            while (Bindings[pending[top - 1]] >= level) {
                --top;
                value = applyBinary(pending[top], lefts[top], value);
                depth -= pending[top] == Power;
            }
            if (follower < Follower::Power) {
                reading.hasOperation |= follower != Follower::ModuloWord;
                pos += follower == Follower::ModuloWord ? 3 : 1;
                lefts[top] = value;
                pending[top++] = FollowerOperations[static_cast<std::size_t>(follower)];
                break;
            }
            if (pending[top - 1] == Bottom) {
                // The whole text must have been read.
                if (pos != size)
                    return Failed;
                reading.value = value;
                return reading;
            }
            // Only an opening is left on top: its ")" must follow.
            if (follower != Follower::Close)
                return Failed;
            ++pos;
            --depth;
            reading.hasOperation = true;
            reading.hasNumberOrClose = true;
            value = closeOpening(pending[--top], value);
        }
    }
}

} // namespace tallyleaf::test
