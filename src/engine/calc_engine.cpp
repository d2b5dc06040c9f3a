#include "calc_engine.h"

#include "expression_parser.h"
#include "number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TALLYLEAF_HAS_SSE2 1
#else
#define TALLYLEAF_HAS_SSE2 0
#endif

namespace tallyleaf {

using namespace std::string_view_literals;

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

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

/// The expression of a line, and whether it holds a "$" that may start a
/// line reference, found in the same pass.
struct LineExpression {
    ParsedLine parsed;
    bool hasReference = false;
    std::uint32_t variableHash = 0; ///< of the assigned name, if any
};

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
    const LineScan scan = scanLine(t, i);
    if (scan.lastTerminator != LineScan::None)
        return std::nullopt;
    return LineExpression{{t.substr(i), name}, scan.lastDollar != LineScan::None, hash};
}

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

#if TALLYLEAF_HAS_SSE2
__m128i lineFeedsAt(const char16_t *text, std::size_t at) noexcept
{
    return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at)), _mm_set1_epi16(u'\n'));
}
#endif

std::size_t countLineFeeds(std::u16string_view text) noexcept
{
    std::size_t count = 0;
    std::size_t at = 0;
#if TALLYLEAF_HAS_SSE2
    // Each 16-bit lane counts the line feeds that it saw (a match is -1), and
    // is added up before it could overflow.
    constexpr std::size_t BlocksPerRound = 0x7FFF;
    while (at + 8 <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        const std::size_t roundEnd = std::min(text.size() - 8, at + 8 * (BlocksPerRound - 1));
        for (; at <= roundEnd; at += 8)
            lanes = _mm_sub_epi16(lanes, lineFeedsAt(text.data(), at));
        alignas(16) std::uint16_t counts[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(counts), lanes);
        for (const std::uint16_t c : counts)
            count += c;
    }
#endif
    for (; at < text.size(); ++at)
        count += text[at] == u'\n';
    return count;
}

/// Calls `found` with the index of every line feed of `text`, in order.
template <typename Found>
void forEachLineFeed(std::u16string_view text, Found &&found)
{
    std::size_t at = 0;
#if TALLYLEAF_HAS_SSE2
    for (; at + 16 <= text.size(); at += 16) {
        // Sixteen comparisons narrowed to one byte each: one mask bit per character.
        const __m128i feeds = _mm_packs_epi16(lineFeedsAt(text.data(), at), lineFeedsAt(text.data(), at + 8));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(feeds)); mask != 0; mask &= mask - 1)
            found(at + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == u'\n')
            found(at);
    }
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
    static_assert(InlineCapacity >= MaxShortDisplayLength);
    if (std::fabs(v) < ShortDisplayLimit) {
        m_size = static_cast<std::uint8_t>(writeDisplayText(v, m_text));
    } else {
        char16_t text[MaxDisplayLength];
        const std::size_t size = writeDisplayText(v, text);
        if (size <= InlineCapacity) {
            std::copy(text, text + size, m_text);
            m_size = static_cast<std::uint8_t>(size);
        } else {
            setHeapText(new std::u16string(text, size));
            m_onHeap = true;
        }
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
    lines.reserve(countLineFeeds(text) + 1);
    const char16_t *const data = text.data();
    std::size_t start = 0;
    forEachLineFeed(text, [&](std::size_t at) {
        lines.emplace_back(data + start, at - start);
        start = at + 1;
    });
    lines.emplace_back(data + start, text.size() - start);
    return lines;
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
    NoteEvaluator evaluator(NoteEvaluator::Checkpoints::None);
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

NoteEvaluator::NoteEvaluator(Checkpoints checkpoints)
    : m_keepCheckpoints(checkpoints == Checkpoints::Keep), m_nextCheckpoint(MinCheckpointInterval)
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
    if (m_keepCheckpoints && m_values.size() >= m_nextCheckpoint) {
        m_checkpoints.push_back({m_values.size(), m_assignments.size(), m_variables.save()});
        m_nextCheckpoint = m_values.size() + std::max(MinCheckpointInterval, m_variables.tableSize());
    }
    const std::optional<LineExpression> found = findExpression(line);
    if (!found) {
        m_values.push_back(NoneMark);
        return {};
    }
    const ParsedLine &parsed = found->parsed;
    std::u16string_view text = parsed.expression;
    std::span<const KnownLiteral> literals;
    if (found->hasReference) {
        replaceLineReferences(text, m_values, m_substituted, m_known);
        text = m_substituted;
        literals = m_known;
    }
    const std::optional<double> value = ExpressionParser(text, m_variables, literals).parse();
    if (!value || !std::isfinite(*value)) {
        m_values.push_back(ErrorMark);
        return {LineOutcome::Kind::Error, 0.0};
    }
    if (parsed.variable) {
        const std::size_t name = m_variables.set(*parsed.variable, found->variableHash, *value);
        m_assignments.push_back({m_values.size(), name, parsed.variable->size(), found->variableHash});
    }
    m_values.push_back(*value);
    return {LineOutcome::Kind::Value, *value};
}

void NoteEvaluator::rewind(std::size_t index)
{
    if (index >= m_values.size())
        return;
    m_values.resize(index);
    while (!m_checkpoints.empty() && m_checkpoints.back().line > index)
        m_checkpoints.pop_back();
    std::size_t replayFrom = 0;
    if (m_checkpoints.empty()) {
        m_variables.restore(VariableMap().save());
    } else {
        m_variables.restore(m_checkpoints.back().variables);
        replayFrom = m_checkpoints.back().assignments;
    }
    std::size_t i = replayFrom;
    for (; i < m_assignments.size() && m_assignments[i].line < index; ++i) {
        const Assignment &a = m_assignments[i];
        m_variables.set(m_variables.nameAt(a.name, a.length), a.hash, m_values[a.line]);
    }
    m_assignments.resize(i);
    m_nextCheckpoint = (m_checkpoints.empty() ? 0 : m_checkpoints.back().line) +
                       std::max(MinCheckpointInterval, m_variables.tableSize());
    if (m_nextCheckpoint < index)
        m_nextCheckpoint = index;
}

} // namespace tallyleaf
