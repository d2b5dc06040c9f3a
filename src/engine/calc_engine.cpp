// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/calc_engine.h"

#include "engine/expression_parser.h"
#include "engine/line_splitting.h"
#include "engine/number_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace tallyleaf {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

/// Whether `c` would join a number written next to it into one token.
bool joinsNumber(char16_t c) noexcept { return isNameCharacter(c) || c == u'.'; }

/// Writes `expression` into `out` with every "$N" replaced by the text of
/// line N's value; `values` holds one entry per line above (NaN for a line
/// without a value).
///
/// A value that stands alone as a number of its own (nothing before or after
/// it joins it into a longer token) and is written in plain notation is not
/// written out: its sign, if any, and a single "0" stand in for its digits,
/// and `known` tells the parser the value of that literal. Reading the
/// shortest round-trip digits back would give exactly that value.
void replaceLineReferences(std::u16string_view expression, const LineValues &values, std::u16string &out,
                           std::vector<KnownLiteral> &known)
{
    constexpr std::uint64_t Int64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    out.clear();
    known.clear();
    const std::size_t n = expression.size();
    std::size_t copied = 0;
    std::size_t i = 0;
    while ((i = expression.find(u'$', i)) != std::u16string_view::npos) {
        if (i + 1 >= n || !isDigit(expression[i + 1])) {
            ++i;
            continue;
        }
        out.append(expression.substr(copied, i - copied));
        std::uint64_t number = 0;
        bool tooLarge = false;
        std::size_t j = i + 1;
        for (; j < n && isDigit(expression[j]); ++j) {
            const unsigned digit = expression[j] - u'0';
            if (number > (Int64Max - digit) / 10)
                tooLarge = true;
            else
                number = number * 10 + digit;
        }
        double value = NoValue;
        if (!tooLarge && number >= 1 && number <= values.size())
            value = values[number - 1];
        const double magnitude = std::fabs(value);
        const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
        const bool standsAlone = (out.empty() || !joinsNumber(out.back())) &&
                                 (j == n || !(joinsNumber(expression[j]) || expression[j] == u'$'));
        if (std::isnan(value)) {
            out.push_back(u'0');
        } else if (plain && standsAlone) {
            if (std::signbit(value))
                out.push_back(u'-');
            known.push_back({out.size(), 1, magnitude});
            out.push_back(u'0');
        } else {
            char text[MaxReferenceLength];
            const std::size_t size = writeReferenceText(value, text);
            // Widened in place: appending a range of another character type
            // would build a temporary string.
            const std::size_t at = out.size();
            out.resize(at + size);
            std::copy(text, text + size, out.begin() + static_cast<std::ptrdiff_t>(at));
        }
        copied = i = j;
    }
    out.append(expression.substr(copied));
}

} // namespace

CalcEngine::CalcEngine(std::vector<std::u16string_view> lines) : m_lines(std::move(lines)) {}

std::vector<std::u16string_view> CalcEngine::splitLines(std::u16string_view text)
{
    return tallyleaf::splitLines(text);
}

std::optional<ParsedLine> CalcEngine::extractExpression(std::u16string_view line)
{
    if (std::optional<LineExpression> found = findExpression(line))
        return found->parsed;
    return std::nullopt;
}

std::vector<LineResult> CalcEngine::evaluate() const
{
    std::vector<LineResult> results;
    results.reserve(m_lines.size());
    NoteEvaluator evaluator(NoteEvaluator::History::None);
    for (const std::u16string_view line : m_lines) {
        const LineOutcome outcome = evaluator.evaluateNext(line);
        LineResult &result = results.emplace_back();
        if (outcome.isValue())
            result.setNumber(outcome.value);
        else if (outcome.isError())
            result.setError();
    }
    return results;
}

LineResult LineOutcome::result() const
{
    switch (kind) {
    case Kind::Value: return LineResult::number(value);
    case Kind::Error: return LineResult::error();
    case Kind::None: break;
    }
    return LineResult::none();
}

namespace {

// Lines without a value are kept as NaNs, which line references read as
// "no value"; two payloads tell a line without an expression from a failure.
const double NoneMark = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});
const double ErrorMark = std::bit_cast<double>(std::uint64_t{0x7FF8000000000002});

} // namespace

NoteEvaluator::NoteEvaluator(History history)
    : m_keepHistory(history == History::Full), m_variables(m_keepHistory)
{
}

LineOutcome NoteEvaluator::outcome(std::size_t index) const noexcept
{
    const double v = m_values[index];
    if (!std::isnan(v))
        return {LineOutcome::Kind::Value, v};
    return {std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(ErrorMark) ? LineOutcome::Kind::Error
                                                                                        : LineOutcome::Kind::None,
            0.0};
}

LineOutcome NoteEvaluator::evaluateNext(std::u16string_view line)
{
    // Most lines read as one expression as a whole, or as an assignment of
    // one: evaluating that text first spares looking through it for labels,
    // references and the characters the rules ask for. When it evaluates,
    // those rules have nothing more to say than what the reading saw.
    const std::optional<LineCandidate> candidate = findCandidate(line);
    if (!candidate)
        return settle(std::nullopt, nullptr, 0);
    // A reference cannot be read as it stands: such a line goes straight to
    // the rules. A label or a line of text fails the reading at its first
    // word that is not a known name, or at the colon, which costs little.
    const bool tried = candidate->text.front() != u'$';
    const ExpressionReading quick = tried ? ExpressionParser(candidate->text, m_variables).read() : ExpressionReading{};
    if (quick.value) {
        if (candidate->variable)
            return settle(quick.value, &*candidate->variable, candidate->variableHash);
        if (!quick.hasOperation)
            return settle(std::nullopt, nullptr, 0);
        if (quick.hasNumberOrClose)
            return settle(quick.value, nullptr, 0);
    }

    // The rules in full: a label, a reference, a line terminator in an
    // assignment, a failure, or digits in names alone.
    const std::optional<LineExpression> found = findExpression(*candidate);
    if (!found)
        return settle(std::nullopt, nullptr, 0);
    const ParsedLine &parsed = found->parsed;
    const std::u16string_view *variable = parsed.variable ? &*parsed.variable : nullptr;
    const bool sameText =
        parsed.expression.data() == candidate->text.data() && parsed.expression.size() == candidate->text.size();
    if (tried && sameText && !found->hasReference)
        return settle(quick.value ? quick.value : std::optional<double>(NoValue), variable, found->variableHash);
    std::u16string_view text = parsed.expression;
    std::span<const KnownLiteral> literals;
    if (found->hasReference) {
        replaceLineReferences(text, m_values, m_substituted, m_known);
        text = m_substituted;
        literals = m_known;
    }
    const std::optional<double> value = ExpressionParser(text, m_variables, literals).parse();
    return settle(value ? value : std::optional<double>(NoValue), variable, found->variableHash);
}

LineOutcome NoteEvaluator::settle(std::optional<double> value, const std::u16string_view *variable,
                                  std::uint32_t variableHash)
{
    if (!value) {
        m_values.push_back(NoneMark);
        return {};
    }
    if (!std::isfinite(*value)) {
        m_values.push_back(ErrorMark);
        return {LineOutcome::Kind::Error, 0.0};
    }
    if (variable)
        m_variables.set(*variable, variableHash, *value, m_values.size());
    m_values.push_back(*value);
    return {LineOutcome::Kind::Value, *value};
}

void NoteEvaluator::rewind(std::size_t index)
{
    if (index >= m_values.size())
        return;
    if (!m_keepHistory)
        index = 0;
    m_values.truncate(index);
    m_variables.rewind(index);
}

} // namespace tallyleaf
