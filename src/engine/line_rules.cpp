// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/line_rules.h"

#include "engine/expression_parser.h"
#include "engine/sse2.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace tallyleaf {

using namespace std::string_view_literals;

namespace {

/// A character with the Unicode White_Space property, or U+FEFF. The line
/// terminators LF, CR, U+2028 and U+2029 all belong to it, so it is also the
/// "\s" class of the assignment rule.
bool isWhiteSpace(char16_t c) noexcept
{
    // Visible ASCII, the common case, in one comparison.
    if (static_cast<unsigned>(c) - 0x21u < 0x85u - 0x21u)
        return false;
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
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
    if (text.empty() || (!isWhiteSpace(text.front()) && !isWhiteSpace(text.back())))
        return text;
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

/// What a character of a line tells the line rules.
enum CharacterRole : unsigned char {
    EndsOperand = 1, ///< a digit or ")"
    Operation = 2,   ///< one of + - * / % ^ ( )
    Colon = 4,
    Dollar = 8,
    Terminator = 16, ///< a line terminator; the others lie outside ASCII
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
    roles['\n'] = Terminator;
    roles['\r'] = Terminator;
    return roles;
}();

/// What one scan of (part of) a trimmed line found: the roles of its
/// characters, and where the last colon, "$" and line terminator stand.
struct LineScan {
    static constexpr std::ptrdiff_t None = -1;

    unsigned roles = 0;
    std::ptrdiff_t lastColon = None;
    std::ptrdiff_t lastDollar = None;
    std::ptrdiff_t lastTerminator = None;

    void note(char16_t c, std::size_t at) noexcept
    {
        const unsigned role = c < CharacterRoles.size() ? CharacterRoles[c] : isLineTerminator(c) ? Terminator : 0;
        roles |= role;
        const auto position = static_cast<std::ptrdiff_t>(at);
        // Pieces of a line may be scanned twice and out of order: keep the maximum.
        if (role & Colon)
            lastColon = std::max(lastColon, position);
        else if (role & Dollar)
            lastDollar = std::max(lastDollar, position);
        else if (role & Terminator)
            lastTerminator = std::max(lastTerminator, position);
    }

    void noteAll(const char16_t *text, std::size_t begin, std::size_t end) noexcept
    {
        for (std::size_t i = begin; i < end; ++i)
            note(text[i], i);
    }
};

#if TALLYLEAF_HAS_SSE2

/// Scans sixteen characters at a time, eight from `atA` and eight from
/// `atB` (the two may overlap), packed into bytes and classified with a few
/// comparisons; the rare colon, "$" and line terminator are located one by
/// one. Packing is exact for ASCII only: whether any other character was
/// seen is collected on the way, and such a line is scanned again one
/// character at a time.
class VectorScan {
public:
    explicit VectorScan(const char16_t *text) noexcept : m_text(text) {}

    void scan(std::size_t atA, std::size_t atB, LineScan &result) noexcept
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_text + atA));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_text + atB));
        m_seen = _mm_or_si128(m_seen, _mm_or_si128(a, b));
        const __m128i bytes = _mm_packus_epi16(a, b);
        const auto is = [bytes](char c) noexcept { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        m_endsOperand = _mm_or_si128(m_endsOperand, _mm_or_si128(atMost(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), 9),
                                                                 is(')')));
        // "(", ")", "*" and "+" are 0x28 to 0x2B; "-" and "/" are 0x2D and 0x2F.
        const __m128i group = _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFC))),
                                             _mm_set1_epi8(0x28));
        const __m128i minusOrSlash = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8(0x2F));
        m_operation = _mm_or_si128(m_operation, _mm_or_si128(_mm_or_si128(group, minusOrSlash),
                                                             _mm_or_si128(is('%'), is('^'))));
        // Control characters up to "\r" include the line feed and the
        // carriage return; `note` sorts out the others.
        const __m128i special = _mm_or_si128(_mm_or_si128(is(':'), is('$')), atMost(bytes, '\r'));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special)); mask != 0; mask &= mask - 1) {
            const unsigned lane = static_cast<unsigned>(std::countr_zero(mask));
            const std::size_t at = lane < 8 ? atA + lane : atB + lane - 8;
            result.note(m_text[at], at);
        }
    }

    /// Adds the roles seen by the vector scans to `result`; false when the
    /// scans met a character outside ASCII and must not be trusted.
    bool finish(LineScan &result) const noexcept
    {
        const __m128i beyondAscii = _mm_and_si128(m_seen, _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, _mm_setzero_si128())) != 0xFFFF)
            return false;
        if (_mm_movemask_epi8(m_endsOperand) != 0)
            result.roles |= EndsOperand;
        if (_mm_movemask_epi8(m_operation) != 0)
            result.roles |= Operation;
        return true;
    }

private:
    /// The bytes that are `limit` or less, unsigned: saturated subtraction leaves zero.
    static __m128i atMost(__m128i bytes, char limit) noexcept
    {
        return _mm_cmpeq_epi8(_mm_subs_epu8(bytes, _mm_set1_epi8(limit)), _mm_setzero_si128());
    }

    const char16_t *m_text;
    __m128i m_seen = _mm_setzero_si128();
    __m128i m_endsOperand = _mm_setzero_si128();
    __m128i m_operation = _mm_setzero_si128();
};

#endif

/// Scans the characters of `t` from `begin` to its end.
LineScan scanLine(std::u16string_view t, std::size_t begin) noexcept
{
    const std::size_t n = t.size();
#if TALLYLEAF_HAS_SSE2
    if (n - begin >= 8) {
        LineScan result;
        VectorScan vectors(t.data());
        std::size_t at = begin;
        for (; at + 16 <= n; at += 16)
            vectors.scan(at, at + 8, result);
        // The rest, in pieces of eight that may reach back over what was read.
        if (at < n)
            vectors.scan(std::min(at, n - 8), n - 8, result);
        if (vectors.finish(result))
            return result;
    }
#endif
    LineScan result;
    result.noteAll(t.data(), begin, n);
    return result;
}

/// The start of an assignment, ^([a-zA-Z_][a-zA-Z0-9_]*)\s*=\s*, on a
/// trimmed line: the name and where the text after it begins, when that text
/// is not empty.
struct AssignmentStart {
    std::u16string_view name;
    std::uint32_t hash;
    std::size_t rest;
};

std::optional<AssignmentStart> matchAssignmentStart(std::u16string_view t) noexcept
{
    const std::size_t n = t.size();
    if (n == 0 || !(isLetter(t[0]) || t[0] == u'_'))
        return std::nullopt;
    std::uint32_t hash = VariableMap::hashStep(VariableMap::HashSeed, t[0]);
    std::size_t i = 1;
    for (; i < n && isNameCharacter(t[i]); ++i)
        hash = VariableMap::hashStep(hash, t[i]);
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
    return AssignmentStart{name, hash, i};
}

/// The line trimmed, or none when it is blank or a comment.
std::optional<std::u16string_view> trimmedContent(std::u16string_view line) noexcept
{
    const std::u16string_view t = trimmed(line);
    if (t.empty() || t[0] == u'#' || t[0] == u';' || t.starts_with(u"//"sv))
        return std::nullopt;
    return t;
}

} // namespace

std::optional<LineExpression> findExpression(std::u16string_view line) noexcept
{
    const std::optional<LineCandidate> candidate = findCandidate(line);
    if (!candidate)
        return std::nullopt;
    return findExpression(*candidate);
}

std::optional<LineCandidate> findCandidate(std::u16string_view line) noexcept
{
    const std::optional<std::u16string_view> content = trimmedContent(line);
    if (!content)
        return std::nullopt;
    if (const std::optional<AssignmentStart> start = matchAssignmentStart(*content))
        return LineCandidate{*content, content->substr(start->rest), start->name, start->hash};
    return LineCandidate{*content, *content, std::nullopt, 0};
}

std::optional<LineExpression> findExpression(const LineCandidate &candidate) noexcept
{
    const std::u16string_view t = candidate.content;
    if (candidate.variable) {
        // ^([a-zA-Z_][a-zA-Z0-9_]*)\s*=\s*(.+)$ as a backtracking matcher
        // takes it: the name and the white space runs can only match
        // greedily (what follows them differs from what they take), and since
        // the line ends in a character that is not white space, ".+" takes
        // everything after the white space that follows "=", provided it
        // holds no line terminator; starting it earlier would not avoid that
        // terminator.
        const auto rest = static_cast<std::size_t>(candidate.text.data() - t.data());
        const LineScan scan = scanLine(t, rest);
        if (scan.lastTerminator == LineScan::None)
            return LineExpression{{candidate.text, candidate.variable}, scan.lastDollar != LineScan::None,
                                  candidate.variableHash};
    }
    // One pass finds the last colon and whether the whole line qualifies as
    // an expression: something that ends an operand and an operation.
    const LineScan scan = scanLine(t, 0);
    if (scan.lastColon != LineScan::None) {
        const std::u16string_view rest = trimmed(t.substr(static_cast<std::size_t>(scan.lastColon) + 1));
        if (!rest.empty())
            return LineExpression{{rest, std::nullopt}, scan.lastDollar > scan.lastColon};
    }
    if ((scan.roles & (EndsOperand | Operation)) == (EndsOperand | Operation))
        return LineExpression{{t, std::nullopt}, scan.lastDollar != LineScan::None};
    return std::nullopt;
}

} // namespace tallyleaf
