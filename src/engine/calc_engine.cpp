#include "engine/calc_engine.h"

#include "engine/expression_parser.h"
#include "engine/line_splitting.h"
#include "engine/number_format.h"

#include <algorithm>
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
void replaceLineReferences(std::u16string_view expression, const std::vector<double> &values, std::u16string &out,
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
    // One entry per line done so far: its value, or NaN when it has none.
    std::vector<double> values;
    values.reserve(m_lines.size());
    VariableMap variables;
    std::u16string substituted;
    std::vector<KnownLiteral> known;

    for (const std::u16string_view line : m_lines) {
        const std::optional<LineExpression> found = findExpression(line);
        LineResult &result = results.emplace_back();
        if (!found) {
            values.push_back(NoValue);
            continue;
        }
        const ParsedLine &parsed = found->parsed;
        std::u16string_view text = parsed.expression;
        std::span<const KnownLiteral> literals;
        if (found->hasReference) {
            replaceLineReferences(text, values, substituted, known);
            text = substituted;
            literals = known;
        }
        const std::optional<double> value = ExpressionParser(text, variables, literals).parse();
        if (!value || !std::isfinite(*value)) {
            result.setError();
            values.push_back(NoValue);
            continue;
        }
        if (parsed.variable)
            variables.set(*parsed.variable, found->variableHash, *value);
        result.setNumber(*value);
        values.push_back(*value);
    }
    return results;
}

} // namespace tallyleaf
