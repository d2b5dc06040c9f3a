#include "calc_engine.h"

#include "expression_parser.h"
#include "number_format.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tallyleaf {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

/// A character with the Unicode White_Space property, or U+FEFF. The line
/// terminators LF, CR, U+2028 and U+2029 all belong to it, so it is also the
/// "\s" class of the assignment rule.
bool isWhiteSpace(char16_t c) noexcept
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isLineTerminator(char16_t c) noexcept { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

std::u16string_view trimmed(std::u16string_view text) noexcept
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

/// Matches a trimmed line against ^([a-zA-Z_][a-zA-Z0-9_]*)\s*=\s*(.+)$ the
/// way a backtracking matcher would. The name and the white space runs can
/// only match greedily (what follows them differs from what they take), and
/// since the line ends in a character that is not white space, ".+" takes
/// everything after the white space that follows "=", provided it holds no
/// line terminator; starting it earlier would not avoid that terminator.
std::optional<ParsedLine> matchAssignment(std::u16string_view t) noexcept
{
    const std::size_t n = t.size();
    if (n == 0 || !(isLetter(t[0]) || t[0] == u'_'))
        return std::nullopt;
    std::size_t i = 1;
    while (i < n && isNameCharacter(t[i]))
        ++i;
    const std::u16string_view name = t.substr(0, i);
    while (i < n && isWhiteSpace(t[i]))
        ++i;
    if (i == n || t[i] != u'=')
        return std::nullopt;
    ++i;
    while (i < n && isWhiteSpace(t[i]))
        ++i;
    if (i == n)
        return std::nullopt;
    for (std::size_t j = i; j < n; ++j) {
        if (isLineTerminator(t[j]))
            return std::nullopt;
    }
    return ParsedLine{t.substr(i), name};
}

/// True when the text holds both something that ends an operand (a digit
/// or ")") and an operator or parenthesis.
bool looksLikeExpression(std::u16string_view t) noexcept
{
    bool operand = false;
    bool operation = false;
    for (const char16_t c : t) {
        switch (c) {
        case u')':
            operand = true;
            operation = true;
            break;
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u'%':
        case u'^':
        case u'(':
            operation = true;
            break;
        default:
            operand = operand || isDigit(c);
            break;
        }
        if (operand && operation)
            return true;
    }
    return false;
}

/// Writes `expression` into `out` with every "$N" replaced by the text of
/// line N's value; `values` holds one entry per line above (NaN for a line
/// without a value).
void replaceLineReferences(std::u16string_view expression, const std::vector<double> &values, std::u16string &out)
{
    constexpr std::uint64_t Int64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    out.clear();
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
        if (std::isnan(value)) {
            out.push_back(u'0');
        } else {
            char text[MaxReferenceLength];
            const std::size_t size = writeReferenceText(value, text);
            out.append(text, text + size);
        }
        copied = i = j;
    }
    out.append(expression.substr(copied));
}

} // namespace

LineResult LineResult::error() noexcept
{
    LineResult result;
    constexpr char16_t Text[] = u"Error";
    std::memcpy(result.m_inline, Text, sizeof Text - sizeof Text[0]);
    result.m_size = 5;
    result.m_isError = true;
    return result;
}

LineResult LineResult::number(double v)
{
    char text[MaxDisplayLength];
    LineResult result;
    result.assign(text, writeDisplayText(v, text));
    result.m_isValue = true;
    return result;
}

void LineResult::assign(const char *ascii, std::size_t size)
{
    if (size <= InlineCapacity) {
        for (std::size_t i = 0; i < size; ++i)
            m_inline[i] = static_cast<char16_t>(ascii[i]);
        m_size = static_cast<std::uint8_t>(size);
    } else {
        m_long = std::make_unique<std::u16string>(ascii, ascii + size);
    }
}

LineResult::LineResult(const LineResult &other)
    : m_size(other.m_size),
      m_isValue(other.m_isValue),
      m_isError(other.m_isError),
      m_long(other.m_long ? std::make_unique<std::u16string>(*other.m_long) : nullptr)
{
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
}

LineResult &LineResult::operator=(const LineResult &other)
{
    if (this != &other)
        *this = LineResult(other);
    return *this;
}

CalcEngine::CalcEngine(std::vector<std::u16string_view> lines) : m_lines(std::move(lines)) {}

std::vector<std::u16string_view> CalcEngine::splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<ParsedLine> CalcEngine::extractExpression(std::u16string_view line)
{
    const std::u16string_view t = trimmed(line);
    if (t.empty())
        return std::nullopt;
    if (t[0] == u'#' || t[0] == u';' || t.starts_with(u"//"))
        return std::nullopt;
    if (std::optional<ParsedLine> assignment = matchAssignment(t))
        return assignment;
    const std::size_t colon = t.rfind(u':');
    if (colon != std::u16string_view::npos) {
        const std::u16string_view rest = trimmed(t.substr(colon + 1));
        if (!rest.empty())
            return ParsedLine{rest, std::nullopt};
    }
    if (looksLikeExpression(t))
        return ParsedLine{t, std::nullopt};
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

    for (const std::u16string_view line : m_lines) {
        const std::optional<ParsedLine> parsed = extractExpression(line);
        if (!parsed) {
            results.push_back(LineResult::none());
            values.push_back(NoValue);
            continue;
        }
        std::u16string_view text = parsed->expression;
        if (text.find(u'$') != std::u16string_view::npos) {
            replaceLineReferences(text, values, substituted);
            text = substituted;
        }
        const std::optional<double> value = ExpressionParser(text, variables).parse();
        if (!value || !std::isfinite(*value)) {
            results.push_back(LineResult::error());
            values.push_back(NoValue);
            continue;
        }
        if (parsed->variable)
            variables.set(*parsed->variable, *value);
        results.push_back(LineResult::number(*value));
        values.push_back(*value);
    }
    return results;
}

} // namespace tallyleaf
