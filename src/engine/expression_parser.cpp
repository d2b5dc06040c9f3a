#include "expression_parser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tallyleaf {

using namespace std::string_view_literals;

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

} // namespace

VariableMap::VariableMap() : m_slots(16) {}

std::uint32_t VariableMap::hashOf(std::u16string_view name) noexcept
{
    std::uint32_t hash = 2166136261u;
    for (const char16_t c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::size_t VariableMap::slotFor(std::u16string_view name, std::uint32_t hash) const noexcept
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (true) {
        const Slot &slot = m_slots[i];
        if (slot.name == nullptr)
            return i;
        if (slot.hash == hash && std::u16string_view(slot.name, slot.length) == name)
            return i;
        i = (i + 1) & mask;
    }
}

const double *VariableMap::find(std::u16string_view name) const noexcept
{
    const Slot &slot = m_slots[slotFor(name, hashOf(name))];
    return slot.name ? &slot.value : nullptr;
}

void VariableMap::set(std::u16string_view name, double value)
{
    const std::uint32_t hash = hashOf(name);
    Slot *slot = &m_slots[slotFor(name, hash)];
    if (slot->name == nullptr) {
        // Keep at least half of the slots free so that probe runs stay short.
        if ((m_count + 1) * 2 > m_slots.size()) {
            grow();
            slot = &m_slots[slotFor(name, hash)];
        }
        // An empty name still needs a non-null marker; it points at static storage.
        slot->name = name.empty() ? u"" : name.data();
        slot->length = name.size();
        slot->hash = hash;
        ++m_count;
    }
    slot->value = value;
}

void VariableMap::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.name == nullptr)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].name != nullptr)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

double moduloOf(double a, double b) noexcept
{
    const double r = std::fmod(a, b);
    if (r == 0.0)
        return 0.0;
    if (r < 0.0)
        return r + std::fabs(b);
    return r;
}

double powerOf(double x, double y) noexcept
{
    if (y == 0.0)
        return 1.0;
    if (y == 1.0)
        return x;
    if (y == 2.0)
        return x * x;
    if (y == 3.0)
        return x * x * x;
    if (x == 1.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return std::numeric_limits<double>::quiet_NaN();
    if (y == 0.5 && x != -std::numeric_limits<double>::infinity())
        return x == 0.0 ? 0.0 : std::sqrt(x);
    return std::pow(x, y);
}

std::optional<double> ExpressionParser::parse() noexcept
{
    const double value = parseExpression();
    peek();
    if (m_failed || m_pos != m_input.size())
        return std::nullopt;
    return value;
}

void ExpressionParser::fail() noexcept
{
    m_failed = true;
    m_pos = m_input.size();
}

bool ExpressionParser::enterNesting() noexcept
{
    if (++m_depth > MaxDepth) {
        fail();
        return false;
    }
    return true;
}

char16_t ExpressionParser::peek() noexcept
{
    while (m_pos < m_input.size() && m_input[m_pos] == u' ')
        ++m_pos;
    // No token begins with NUL, so it serves as the end-of-text mark.
    return m_pos < m_input.size() ? m_input[m_pos] : u'\0';
}

bool ExpressionParser::consume(char16_t c) noexcept
{
    if (peek() != c)
        return false;
    ++m_pos;
    return true;
}

bool ExpressionParser::consumeWord() noexcept
{
    peek();
    const std::size_t end = m_pos + 3;
    if (end > m_input.size() || m_input.substr(m_pos, 3) != u"mod"sv)
        return false;
    if (end < m_input.size() && isNameCharacter(m_input[end]))
        return false;
    m_pos = end;
    return true;
}

void ExpressionParser::expect() noexcept
{
    if (!consume(u')'))
        fail();
}

double ExpressionParser::parseExpression() noexcept
{
    double value = parseTerm();
    while (true) {
        const char16_t next = peek();
        if (next != u'+' && next != u'-')
            return value;
        ++m_pos;
        const double term = parseTerm();
        value = next == u'+' ? value + term : value - term;
    }
}

double ExpressionParser::parseTerm() noexcept
{
    double value = parsePower();
    while (true) {
        switch (peek()) {
        case u'*':
            ++m_pos;
            value *= parsePower();
            break;
        case u'/':
            ++m_pos;
            value /= parsePower();
            break;
        case u'%':
            ++m_pos;
            value = moduloOf(value, parsePower());
            break;
        case u'm':
            if (!consumeWord())
                return value;
            value = moduloOf(value, parsePower());
            break;
        default:
            return value;
        }
    }
}

double ExpressionParser::parsePower() noexcept
{
    const double base = parseFactor();
    if (!consume(u'^'))
        return base;
    if (!enterNesting())
        return 0.0;
    const double exponent = parsePower();
    leaveNesting();
    return powerOf(base, exponent);
}

double ExpressionParser::parseFactor() noexcept
{
    const char16_t next = peek();
    if (next == u'+' || next == u'-') {
        ++m_pos;
        if (!enterNesting())
            return 0.0;
        const double value = parseFactor();
        leaveNesting();
        return next == u'-' ? -value : value;
    }
    if (next == u'(') {
        ++m_pos;
        return applyPercent(parseGroup());
    }
    if (!isLetter(next) && next != u'_')
        return applyPercent(parseNumber());
    const std::u16string_view name = parseIdentifier();
    if (consume(u'(')) {
        const double argument = parseGroup();
        return applyPercent(callFunction(name, argument));
    }
    if (name == u"pi"sv)
        return applyPercent(Pi);
    if (name == u"e"sv)
        return applyPercent(E);
    if (const double *value = m_variables.find(name))
        return applyPercent(*value);
    fail();
    return 0.0;
}

double ExpressionParser::parseGroup() noexcept
{
    if (!enterNesting())
        return 0.0;
    const double value = parseExpression();
    expect();
    leaveNesting();
    return value;
}

double ExpressionParser::parseNumber() noexcept
{
    peek();
    const std::size_t start = m_pos;
    // Digits are gathered into an integer as long as it stays exact in a
    // double; then one correctly rounded division by an exact power of ten
    // gives the correctly rounded value of the literal.
    constexpr std::uint64_t ExactLimit = std::uint64_t(1) << 53;
    std::uint64_t mantissa = 0;
    bool exact = true;
    bool seenPoint = false;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    for (; m_pos < m_input.size(); ++m_pos) {
        const char16_t c = m_input[m_pos];
        if (isDigit(c)) {
            ++digits;
            if (seenPoint)
                ++fractionDigits;
            mantissa = mantissa * 10 + (c - u'0');
            if (mantissa >= ExactLimit) {
                exact = false;
                mantissa = 0;
            }
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        // Neither an empty literal nor a lone "." has a value.
        fail();
        return 0.0;
    }
    if (exact && fractionDigits == 0)
        return static_cast<double>(mantissa);
    if (exact && fractionDigits < ExactPowersOfTen.size())
        return static_cast<double>(mantissa) / ExactPowersOfTen[fractionDigits];
    const std::optional<double> value = convertLongLiteral(m_input.substr(start, m_pos - start));
    if (!value) {
        fail();
        return 0.0;
    }
    return *value;
}

std::u16string_view ExpressionParser::parseIdentifier() noexcept
{
    peek();
    if (m_pos >= m_input.size() || !(isLetter(m_input[m_pos]) || m_input[m_pos] == u'_'))
        return {};
    const std::size_t start = m_pos;
    ++m_pos;
    while (m_pos < m_input.size() && isNameCharacter(m_input[m_pos]))
        ++m_pos;
    return m_input.substr(start, m_pos - start);
}

double ExpressionParser::callFunction(std::u16string_view name, double x) noexcept
{
    if (name == u"sin"sv)
        return std::sin(x);
    if (name == u"cos"sv)
        return std::cos(x);
    if (name == u"tan"sv)
        return std::tan(x);
    if (name == u"sqrt"sv)
        return std::sqrt(x);
    if (name == u"log"sv)
        return std::log(x) / Ln10;
    if (name == u"ln"sv)
        return std::log(x);
    if (name == u"abs"sv)
        return std::fabs(x);
    fail();
    return 0.0;
}

double ExpressionParser::applyPercent(double v) noexcept
{
    return consume(u'%') ? v / 100.0 : v;
}

} // namespace tallyleaf
