#include "calc_engine.h"

#include "expression_parser.h"
#include "number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace tallyleaf {

using namespace std::string_view_literals;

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

/// The expression of a line, and whether it holds a "$" that may start a
/// line reference, found in the same pass.
struct LineExpression {
    ParsedLine parsed;
    bool hasReference = false;
};

/// Matches a trimmed line against ^([a-zA-Z_][a-zA-Z0-9_]*)\s*=\s*(.+)$ the
/// way a backtracking matcher would. The name and the white space runs can
/// only match greedily (what follows them differs from what they take), and
/// since the line ends in a character that is not white space, ".+" takes
/// everything after the white space that follows "=", provided it holds no
/// line terminator; starting it earlier would not avoid that terminator.
std::optional<LineExpression> matchAssignment(std::u16string_view t) noexcept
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
    bool hasReference = false;
    for (std::size_t j = i; j < n; ++j) {
        if (isLineTerminator(t[j]))
            return std::nullopt;
        hasReference = hasReference || t[j] == u'$';
    }
    return LineExpression{{t.substr(i), name}, hasReference};
}

/// What a character of a line tells the line rules.
enum CharacterRole : unsigned char {
    EndsOperand = 1, ///< a digit or ")"
    Operation = 2,   ///< one of + - * / % ^ ( )
    Colon = 4,
    Dollar = 8,
};

constexpr std::array<unsigned char, 128> CharacterRoles = [] {
    std::array<unsigned char, 128> roles{};
    for (char c = '0'; c <= '9'; ++c)
        roles[static_cast<unsigned char>(c)] = EndsOperand;
    for (const char c : {'+', '-', '*', '/', '%', '^', '('})
        roles[static_cast<unsigned char>(c)] = Operation;
    roles[')'] = EndsOperand | Operation;
    roles[':'] = Colon;
    roles['$'] = Dollar;
    return roles;
}();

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

/// The line rules, in order; the first that applies decides: blank lines
/// and comments hold nothing, then an assignment, then a label's value, then
/// a line that looks like an expression as a whole; anything else is text.
std::optional<LineExpression> findExpression(std::u16string_view line) noexcept
{
    const std::u16string_view t = trimmed(line);
    if (t.empty())
        return std::nullopt;
    if (t[0] == u'#' || t[0] == u';' || t.starts_with(u"//"sv))
        return std::nullopt;
    if (std::optional<LineExpression> assignment = matchAssignment(t))
        return assignment;
    // One pass finds the last colon and whether the whole line qualifies as
    // an expression: something that ends an operand and an operation.
    constexpr std::size_t None = std::u16string_view::npos;
    std::size_t colon = None;
    std::size_t dollar = None;
    unsigned roles = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] < CharacterRoles.size()) {
            const unsigned role = CharacterRoles[t[i]];
            roles |= role;
            if (role == Colon)
                colon = i;
            else if (role == Dollar)
                dollar = i;
        }
    }
    if (colon != None) {
        const std::u16string_view rest = trimmed(t.substr(colon + 1));
        if (!rest.empty())
            return LineExpression{{rest, std::nullopt}, dollar != None && dollar > colon};
    }
    if ((roles & (EndsOperand | Operation)) == (EndsOperand | Operation))
        return LineExpression{{t, std::nullopt}, dollar != None};
    return std::nullopt;
}

} // namespace

static_assert(sizeof(LineResult) == 64, "a result fits in one cache line");

LineResult LineResult::error() noexcept
{
    LineResult result;
    result.setError();
    return result;
}

LineResult LineResult::number(double v)
{
    LineResult result;
    result.setNumber(v);
    return result;
}

void LineResult::setError() noexcept
{
    constexpr std::u16string_view Text = u"Error";
    std::copy(Text.begin(), Text.end(), m_text);
    m_size = static_cast<std::uint8_t>(Text.size());
    m_isError = true;
}

void LineResult::setNumber(double v)
{
    char ascii[MaxDisplayLength];
    const std::size_t size = writeDisplayText(v, ascii);
    if (size <= InlineCapacity) {
        std::copy(ascii, ascii + size, m_text);
        m_size = static_cast<std::uint8_t>(size);
    } else {
        setHeapText(new std::u16string(ascii, ascii + size));
        m_onHeap = true;
    }
    m_isValue = true;
}

void LineResult::takeFrom(LineResult &other) noexcept
{
    if (other.m_onHeap)
        setHeapText(other.heapText());
    else
        std::copy(other.m_text, other.m_text + other.m_size, m_text);
    m_size = other.m_size;
    m_onHeap = other.m_onHeap;
    m_isValue = other.m_isValue;
    m_isError = other.m_isError;
    other.m_onHeap = false;
    other.m_size = 0;
}

void LineResult::release() noexcept
{
    if (m_onHeap)
        delete heapText();
    m_onHeap = false;
}

LineResult::LineResult(const LineResult &other)
    : m_size(other.m_size), m_onHeap(other.m_onHeap), m_isValue(other.m_isValue), m_isError(other.m_isError)
{
    if (m_onHeap)
        setHeapText(new std::u16string(*other.heapText()));
    else
        std::copy(other.m_text, other.m_text + m_size, m_text);
}

LineResult &LineResult::operator=(const LineResult &other)
{
    if (this != &other)
        *this = LineResult(other);
    return *this;
}

LineResult::LineResult(LineResult &&other) noexcept
{
    takeFrom(other);
}

LineResult &LineResult::operator=(LineResult &&other) noexcept
{
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

LineResult::~LineResult()
{
    release();
}

CalcEngine::CalcEngine(std::vector<std::u16string_view> lines) : m_lines(std::move(lines)) {}

std::vector<std::u16string_view> CalcEngine::splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) + 1);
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

    for (const std::u16string_view line : m_lines) {
        const std::optional<LineExpression> found = findExpression(line);
        LineResult &result = results.emplace_back();
        if (!found) {
            values.push_back(NoValue);
            continue;
        }
        const ParsedLine &parsed = found->parsed;
        std::u16string_view text = parsed.expression;
        if (found->hasReference) {
            replaceLineReferences(text, values, substituted);
            text = substituted;
        }
        const std::optional<double> value = ExpressionParser(text, variables).parse();
        if (!value || !std::isfinite(*value)) {
            result.setError();
            values.push_back(NoValue);
            continue;
        }
        if (parsed.variable)
            variables.set(*parsed.variable, *value);
        result.setNumber(*value);
        values.push_back(*value);
    }
    return results;
}

} // namespace tallyleaf
