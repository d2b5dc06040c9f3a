// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/expression_parser.h"

#include "engine/correct_math.h"
#include "engine/sse2.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace tallyleaf {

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

std::uint32_t VariableMap::hashOf(std::u16string_view name) noexcept
{
    std::uint32_t hash = HashSeed;
    for (const char16_t c : name)
        hash = hashStep(hash, c);
    return hash;
}

void VariableMap::Table::Free::operator()(Slot *table) const noexcept
{
    std::free(table);
}

VariableMap::Slot *VariableMap::Table::slotOf(std::u16string_view name, std::uint32_t hash) const noexcept
{
    const std::size_t mask = size - 1;
    std::size_t i = hash & mask;
    while (true) {
        Slot &slot = entries[i];
        if (slot.length == 0)
            return &slot;
        if (slot.hash == hash && std::u16string_view(slot.name, slot.length) == name)
            return &slot;
        i = (i + 1) & mask;
    }
}

VariableMap::Slot *VariableMap::lookup(std::u16string_view name, std::uint32_t hash) const noexcept
{
    if (m_names.size == 0)
        return nullptr;
    Slot *slot = m_names.slotOf(name, hash);
    if (slot->length != 0)
        return slot;
    // A name not moved yet is still in the smaller table.
    if (m_moving.size != 0) {
        Slot *old = m_moving.slotOf(name, hash);
        if (old->length != 0)
            return old;
    }
    return nullptr;
}

void VariableMap::moveSome(std::size_t count) noexcept
{
    for (const std::size_t end = std::min(m_moving.size, m_moved + count); m_moved < end; ++m_moved) {
        Slot &slot = m_moving.entries[m_moved];
        if (slot.length == 0)
            continue;
        Slot *to = m_names.slotOf(std::u16string_view(slot.name, slot.length), slot.hash);
        if (to->length == 0) {
            *to = slot;
            ++m_names.count;
        } else {
            freeStack(slot); // cannot happen: a name is in one table only
        }
        // An emptied slot would cut the probe runs of the names not moved
        // yet: the moved one stays, with a hash that no lookup of its name
        // can match, and without the stack that its new slot owns now.
        slot.hash = ~slot.hash;
        slot.count = 0;
        slot.chunks = nullptr;
    }
    if (m_moved == m_moving.size)
        m_moving = Table{};
}

void VariableMap::makeRoom()
{
    // Each new name moves a few slots, so that the smaller table is empty
    // long before the larger one fills up in turn.
    constexpr std::size_t SlotsMovedPerName = 8;
    if (m_moving.size != 0)
        moveSome(SlotsMovedPerName);
    if ((m_names.count + 1) * 2 <= m_names.size)
        return;
    if (m_moving.size != 0)
        moveSome(m_moving.size);
    Table larger;
    larger.size = m_names.size == 0 ? 16 : m_names.size * 2;
    larger.entries.reset(static_cast<Slot *>(std::calloc(larger.size, sizeof(Slot))));
    if (!larger.entries)
        throw std::bad_alloc();
    m_moving = std::move(m_names);
    m_names = std::move(larger);
    m_moved = 0;
}

bool VariableMap::forgotten(const Assignment &a) const noexcept
{
    if (a.epoch == m_epoch)
        return false;
    // The first rewind after the assignment has the earliest line of all
    // those after it.
    const auto after = std::upper_bound(m_rewinds.begin(), m_rewinds.end(), a.epoch,
                                        [](std::uint32_t epoch, const Rewind &r) { return epoch < r.epoch; });
    return after != m_rewinds.end() && a.line >= after->line;
}

namespace {

/// Where assignment `index` (from 1) of a name's stack lives: chunk k holds
/// the indices i with i + 1 in [2^(k+1), 2^(k+2)).
struct ChunkPlace {
    unsigned chunk;
    std::uint64_t offset;
};

ChunkPlace chunkPlace(std::uint32_t index) noexcept
{
    const std::uint64_t at = std::uint64_t(index) + 1;
    const auto chunk = static_cast<unsigned>(std::bit_width(at)) - 2;
    return {chunk, at - (std::uint64_t(1) << (chunk + 1))};
}

} // namespace

VariableMap::Assignment &VariableMap::assignment(const Slot &slot, std::uint32_t index) noexcept
{
    if (index == 0)
        return const_cast<Assignment &>(slot.first);
    const ChunkPlace place = chunkPlace(index);
    return slot.chunks[place.chunk][place.offset];
}

void VariableMap::push(Slot &slot, const Assignment &a)
{
    const std::uint32_t index = slot.count;
    if (index == std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    if (index > 0) {
        if (slot.chunks == nullptr) {
            slot.chunks = static_cast<Assignment **>(std::calloc(MaxChunks, sizeof(Assignment *)));
            if (slot.chunks == nullptr)
                throw std::bad_alloc();
        }
        const unsigned chunk = chunkPlace(index).chunk;
        if (slot.chunks[chunk] == nullptr) {
            slot.chunks[chunk] =
                static_cast<Assignment *>(std::malloc(sizeof(Assignment) << (chunk + 1)));
            if (slot.chunks[chunk] == nullptr)
                throw std::bad_alloc();
        }
    }
    assignment(slot, index) = a;
    slot.count = index + 1;
}

void VariableMap::freeStack(Slot &slot) noexcept
{
    if (slot.chunks == nullptr)
        return;
    for (std::size_t k = 0; k < MaxChunks; ++k)
        std::free(slot.chunks[k]);
    std::free(slot.chunks);
    slot.chunks = nullptr;
    slot.count = 0;
}

VariableMap::Table::Table(Table &&other) noexcept
    : entries(std::move(other.entries)), size(std::exchange(other.size, 0)), count(std::exchange(other.count, 0))
{
}

VariableMap::Table &VariableMap::Table::operator=(Table &&other) noexcept
{
    if (this != &other) {
        const Table old(std::move(*this)); // frees the stacks this table held
        entries = std::move(other.entries);
        size = std::exchange(other.size, 0);
        count = std::exchange(other.count, 0);
    }
    return *this;
}

VariableMap::Table::~Table()
{
    for (std::size_t i = 0; entries && i < size; ++i)
        freeStack(entries[i]);
}

void VariableMap::dropForgotten(Slot &slot) const noexcept
{
    // The forgotten assignments of a name are always its newest ones: the
    // top of the stack, most often kept, tells whether there are any.
    if (slot.count == 0 || !forgotten(assignment(slot, slot.count - 1)))
        return;
    std::uint32_t low = 0;
    std::uint32_t high = slot.count - 1; // forgotten
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (forgotten(assignment(slot, middle)))
            high = middle;
        else
            low = middle + 1;
    }
    slot.count = low;
}

const char16_t *VariableMap::keepName(std::u16string_view name)
{
    if (name.size() > NameChunkSize / 4) {
        // A long name has a piece of its own.
        m_nameChunks.push_back(std::make_unique_for_overwrite<char16_t[]>(name.size()));
        std::copy(name.begin(), name.end(), m_nameChunks.back().get());
        return m_nameChunks.back().get();
    }
    if (m_nameChunk == nullptr || NameChunkSize - m_nameChunkUsed < name.size()) {
        m_nameChunks.push_back(std::make_unique_for_overwrite<char16_t[]>(NameChunkSize));
        m_nameChunk = m_nameChunks.back().get();
        m_nameChunkUsed = 0;
    }
    char16_t *at = m_nameChunk + m_nameChunkUsed;
    std::copy(name.begin(), name.end(), at);
    m_nameChunkUsed += name.size();
    return at;
}

void VariableMap::set(std::u16string_view name, std::uint32_t hash, double value, std::size_t line)
{
    Slot *slot = lookup(name, hash);
    if (slot == nullptr) {
        makeRoom();
        slot = m_names.slotOf(name, hash);
        *slot = Slot{keepName(name), static_cast<std::uint32_t>(name.size()), hash, 0, {}, nullptr};
        ++m_names.count;
    }
    dropForgotten(*slot);
    if (slot->count != 0) {
        Assignment &newest = assignment(*slot, slot->count - 1);
        if (!m_keepHistory || (newest.line == line && newest.epoch == m_epoch)) {
            newest = Assignment{value, line, m_epoch};
            return;
        }
    }
    push(*slot, Assignment{value, line, m_epoch});
}

const double *VariableMap::find(std::u16string_view name, std::uint32_t hash) const noexcept
{
    Slot *slot = lookup(name, hash);
    if (slot == nullptr)
        return nullptr;
    dropForgotten(*slot);
    return slot->count == 0 ? nullptr : &assignment(*slot, slot->count - 1).value;
}

std::size_t VariableMap::size() const noexcept
{
    std::size_t inForce = 0;
    for (const Table *table : {&m_names, &m_moving}) {
        for (std::size_t i = 0; table->entries && i < table->size; ++i) {
            Slot &slot = table->entries[i];
            if (slot.length == 0)
                continue;
            dropForgotten(slot);
            inForce += slot.count != 0;
        }
    }
    return inForce;
}

void VariableMap::rewind(std::size_t line)
{
    if (!m_keepHistory)
        line = 0;
    ++m_epoch;
    while (!m_rewinds.empty() && m_rewinds.back().line >= line)
        m_rewinds.pop_back();
    // The list only grows while rewinds go to ever later lines.
    m_rewinds.push_back({m_epoch, line});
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
    return correctPow(x, y);
}

namespace {

/// The function that an opening calls, or a plain group.
enum Opening : std::uint8_t {
    Group,
    Sine,
    Cosine,
    Tangent,
    SquareRoot,
    Logarithm,
    NaturalLogarithm,
    Absolute,
    NoFunction,
};

/// Up to four name characters, which are ASCII, packed one a byte.
constexpr std::uint32_t packedName(std::u16string_view name) noexcept
{
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        packed |= static_cast<std::uint32_t>(name[i]) << (8 * i);
    return packed;
}

/// The function called by the name packed in `packed`, `length` characters
/// long, or NoFunction.
Opening functionNamed(std::uint32_t packed, std::size_t length) noexcept
{
    if (length < 2 || length > 4)
        return NoFunction;
    switch (packed) {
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
double closeOpening(Opening opening, double x) noexcept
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

/// How the next operand of a product joins the product so far.
enum Combine : std::uint8_t { Replace, Multiply, Divide, Modulo };

/// What may follow a complete operand, told by its character.
enum Follower : std::uint8_t {
    // The operators of products and sums first, so that one comparison tells them.
    TimesSign,
    DivisionSign,
    PercentSign, ///< a second "%" after an operand: the remainder
    ModWord,     ///< "m", which must begin the keyword "mod"
    PlusSign,
    MinusSign,
    PowerSign,
    Close,
    End,
    Other,
};

constexpr std::array<Follower, 256> Followers = [] {
    std::array<Follower, 256> table{};
    table.fill(Other);
    table['*'] = TimesSign;
    table['/'] = DivisionSign;
    table['%'] = PercentSign;
    table['m'] = ModWord;
    table['+'] = PlusSign;
    table['-'] = MinusSign;
    table['^'] = PowerSign;
    table[')'] = Close;
    table[0] = End;
    return table;
}();

/// How the operand after each operator of products and sums joins in.
constexpr std::array<Combine, 6> CombineAfter = {Multiply, Divide, Modulo, Modulo, Replace, Replace};

/// The name characters among bytes, for a test with one lookup.
constexpr std::array<bool, 256> NameBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned c = 0; c < 128; ++c)
        table[c] = NameCharacters[c];
    return table;
}();

bool isDigitByte(unsigned char c) noexcept { return static_cast<unsigned>(c) - '0' <= 9; }
bool beginsName(unsigned char c) noexcept { return isLetter(c) || c == '_'; }

constexpr std::uint64_t SignBit = std::uint64_t(1) << 63;

/// One level of an expression, the whole of it or the inside of an opening:
/// a sum of terms, each a product of operands. Every "+" or "-" adds the
/// finished term to the sum, so a level waits with one sum and one product
/// at most. Subtracting is adding the negated term, which IEEE arithmetic
/// makes exactly the same; -0 is the sum of no terms, since -0 + x is x for
/// every x, +0 and -0 included.
///
/// Its members have no initializers, so that the stack of waiting levels
/// costs nothing until it is used; a new level is Level::empty().
struct Level {
    double sum;
    std::uint64_t negated; ///< the sign bit the term takes when it joins the sum
    double term;
    Combine combine;

    static constexpr Level empty() noexcept { return {-0.0, 0, 0.0, Replace}; }

    void join(double operand) noexcept
    {
        if (combine == Modulo) [[unlikely]] {
            term = moduloOf(term, operand);
            return;
        }
        // All three are computed and one is picked, since a branch on which
        // of them it is would mostly guess wrong.
        const double results[] = {operand, term * operand, term / operand};
        term = results[combine];
    }
    double value() const noexcept { return sum + std::bit_cast<double>(std::bit_cast<std::uint64_t>(term) ^ negated); }

    /// After the operator `follower` of a product or a sum: "+" and "-" add
    /// the term to the sum and begin the next, without a branch that could
    /// only guess which kind of operator it is.
    void continueAfter(Follower follower) noexcept
    {
        const bool additive = follower >= PlusSign;
        const double joined = value();
        const std::uint64_t keep = std::uint64_t(additive) - 1; // all ones for a product
        sum = std::bit_cast<double>((std::bit_cast<std::uint64_t>(sum) & keep) |
                                    (std::bit_cast<std::uint64_t>(joined) & ~keep));
        negated = (negated & keep) | (SignBit & ~keep & (0 - std::uint64_t(follower == MinusSign)));
        combine = CombineAfter[follower];
    }
};

/// An opening waiting for its ")": what it calls, the level it interrupted,
/// and the signs before it, which apply to its value.
struct Waiting {
    Level level;
    const double *powersBelow; ///< the end of the pending powers of outer levels
    std::uint32_t signs;       ///< twice their count, plus one when they negate
    Opening opening;
};

/// The zeros after a packed copy.
constexpr std::size_t Padding = 16;

/// Copies the `size` units of `units` into `out` one byte each, followed by
/// Padding zeros. Returns false when a unit is NUL or lies beyond ASCII:
/// no expression holds either, so the reading fails without looking further.
bool packAscii(const char16_t *units, std::size_t size, unsigned char *out) noexcept
{
#if TALLYLEAF_HAS_SSE2
    if (size >= 16) {
        // Sixteen units at a time, the last sixteen overlapping what came
        // before, so that no unit is copied one by one.
        const __m128i zero = _mm_setzero_si128();
        __m128i rejected = zero;
        const auto pack = [&](std::size_t at) noexcept {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at + 8));
            const __m128i beyondAscii = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
            const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
            rejected = _mm_or_si128(rejected, _mm_or_si128(beyondAscii, nul));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_packus_epi16(a, b));
        };
        std::size_t i = 0;
        for (; i + 16 < size; i += 16)
            pack(i);
        pack(size - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size), zero);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(rejected, zero)) == 0xFFFF;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c == 0 || c >= 0x80)
            return false;
        out[i] = static_cast<unsigned char>(c);
    }
    std::memset(out + size, 0, Padding);
    return true;
}

/// What the reading saw on the way, as bits.
enum Seen : unsigned { SawOperation = 1, SawNumberOrClose = 2 };

/// Reads the expression packed at `text` by packAscii(); `units` is the
/// text it was packed from. See ExpressionParser for the grammar.
///
/// The reading alternates between two states: an operand is due (signs and
/// openings may come first), or an operand is complete (a "%" may follow,
/// then an operator, a ")" or the end). The openings wait on one stack,
/// with the level each interrupted; the left operands of "^", which is
/// right associative, wait on another until the operand of the last one is
/// complete.
ExpressionReading readPacked(const unsigned char *const text, const char16_t *units, const VariableMap &variables,
                             std::span<const KnownLiteral> known) noexcept
{
    constexpr int MaxDepth = ExpressionParser::MaxDepth;
    constexpr ExpressionReading Failed{};

    const unsigned char *p = text;
    // Tokens mostly stand one space apart or none: the first step goes
    // without a branch, which could only guess which of the two it is.
    const auto skipSpaces = [&p]() noexcept {
        p += *p == ' ';
        while (*p == ' ')
            ++p;
        return *p;
    };
    // A known literal counts only when the number read would be exactly it.
    auto nextKnown = known.begin();
    const auto knownLiteralAt = [&](std::size_t at) noexcept -> const KnownLiteral * {
        while (nextKnown != known.end() && nextKnown->offset < at)
            ++nextKnown;
        if (nextKnown == known.end() || nextKnown->offset != at)
            return nullptr;
        const unsigned char after = text[nextKnown->offset + nextKnown->length];
        if (isDigitByte(after) || after == '.')
            return nullptr;
        return &*nextKnown++;
    };

    // Signs, openings and pending powers all count towards the depth; each
    // leaves it when it is applied.
    Waiting waiting[MaxDepth];
    double powerBases[MaxDepth];
    Waiting *openings = waiting;
    double *powers = powerBases;
    const double *powersBelow = powerBases;
    int depth = 0;
    Level level = Level::empty();
    unsigned seen = 0;
    std::uint32_t signs; // twice their count, plus one when they negate
    Opening opening;
    double value;
    unsigned char c;
    Follower follower;

operand:
    // An operand is due. Signs before it wait for it.
    signs = 0;
    c = skipSpaces();
    if (isDigitByte(c) || c == '.')
        goto number;
signed_operand:
    if (c == '+' || c == '-') {
        if (++depth > MaxDepth)
            return Failed;
        signs = (signs + 2) ^ (c == '-');
        ++p;
        seen |= SawOperation;
        c = skipSpaces();
        if (isDigitByte(c) || c == '.')
            goto number;
        goto signed_operand;
    }
    opening = Group;
    if (beginsName(c)) {
        const unsigned char *start = p;
        std::uint32_t hash = VariableMap::hashStep(VariableMap::HashSeed, c);
        for (++p; NameBytes[*p]; ++p)
            hash = VariableMap::hashStep(hash, *p);
        const auto length = static_cast<std::size_t>(p - start);
        // The padding makes four bytes readable at the start of any name;
        // compilers read them with one load.
        std::uint32_t packed = static_cast<std::uint32_t>(start[0]) | static_cast<std::uint32_t>(start[1]) << 8 |
                               static_cast<std::uint32_t>(start[2]) << 16 | static_cast<std::uint32_t>(start[3]) << 24;
        if (length < 4)
            packed &= (std::uint32_t(1) << (8 * length)) - 1;
        // Every name followed by "(" calls a function, also a variable's name.
        if (skipSpaces() == '(') {
            opening = functionNamed(packed, length);
            if (opening == NoFunction)
                return Failed;
        } else {
            if (length == 2 && packed == packedName(u"pi")) {
                value = Pi;
            } else if (length == 1 && c == 'e') {
                value = E;
            } else if (const double *stored =
                           variables.find(std::u16string_view(units + (start - text), length), hash)) {
                value = *stored;
            } else {
                return Failed;
            }
            goto complete;
        }
    } else if (c != '(') {
        return Failed;
    }
    // An opening: "(" alone or after a function's name.
    ++p;
    if (++depth > MaxDepth)
        return Failed;
    seen |= SawOperation;
    *openings++ = {level, powersBelow, signs, opening};
    level = Level::empty();
    powersBelow = powers;
    goto operand;

number:
    seen |= SawNumberOrClose;
    if (!known.empty()) [[unlikely]] {
        if (const KnownLiteral *literal = knownLiteralAt(static_cast<std::size_t>(p - text))) {
            value = literal->value;
            p += literal->length;
            goto complete;
        }
    }
    {
        // Digits and at most one ".". Up to 15 digits gathered into an
        // integer, which a double holds exactly, then one correctly rounded
        // division by an exact power of ten, give the correctly rounded
        // value; anything longer takes the general conversion, which rounds
        // the same way.
        const unsigned char *start = p;
        std::uint64_t mantissa = 0;
        unsigned digit;
        while ((digit = static_cast<unsigned>(*p) - '0') <= 9) {
            mantissa = mantissa * 10 + digit;
            ++p;
        }
        const bool hasPoint = *p == '.';
        p += hasPoint;
        const unsigned char *fractionStart = p;
        while ((digit = static_cast<unsigned>(*p) - '0') <= 9) {
            mantissa = mantissa * 10 + digit;
            ++p;
        }
        const auto length = static_cast<std::size_t>(p - start);
        const std::size_t digits = length - hasPoint;
        if (digits - 1 < 15) [[likely]] {
            // Below 10^15 the mantissa converts as a signed integer, the shorter way.
            value = static_cast<double>(static_cast<std::int64_t>(mantissa)) /
                    ExactPowersOfTen[static_cast<std::size_t>(p - fractionStart)];
        } else {
            if (digits == 0)
                return Failed; // a lone "."
            const std::optional<double> converted =
                convertLongLiteral(std::u16string_view(units + (start - text), length));
            if (!converted)
                return Failed;
            value = *converted;
        }
    }

complete:
    // The operand is complete; after a ")", the value of the opening it closed.
    c = skipSpaces();
    // One percent sign per operand; a second "%" is the remainder.
    if (c == '%') {
        value /= 100.0;
        ++p;
        seen |= SawOperation;
        c = skipSpaces();
    }
    // The signs before the operand bind tighter than "^".
    value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) ^ (std::uint64_t(signs) << 63));
    depth -= static_cast<int>(signs >> 1);
    follower = Followers[c];
    if (follower == PowerSign) {
        ++p;
        if (++depth > MaxDepth)
            return Failed;
        seen |= SawOperation;
        *powers++ = value;
        goto operand;
    }
    // The "^" chain of this level, applied from its end.
    for (; powers != powersBelow; --depth)
        value = powerOf(*--powers, value);
    level.join(value);
    if (follower <= MinusSign) {
        if (follower == ModWord) {
            if (!(p[1] == 'o' && p[2] == 'd' && !NameBytes[p[3]]))
                return Failed;
            p += 3;
        } else {
            ++p;
            seen |= SawOperation;
        }
        level.continueAfter(follower);
        goto operand;
    }
    if (follower == End) {
        if (openings != waiting)
            return Failed;
        ExpressionReading reading;
        reading.value = level.value();
        reading.hasOperation = (seen & SawOperation) != 0;
        reading.hasNumberOrClose = (seen & SawNumberOrClose) != 0;
        return reading;
    }
    if (follower != Close || openings == waiting)
        return Failed;
    ++p;
    --depth;
    seen |= SawOperation | SawNumberOrClose;
    {
        const Waiting &closed = *--openings;
        value = closeOpening(closed.opening, level.value());
        level = closed.level;
        powersBelow = closed.powersBelow;
        signs = closed.signs;
    }
    goto complete;
}

} // namespace

ExpressionReading ExpressionParser::read() const
{
    // Most texts are short: their copy stands on the stack.
    constexpr std::size_t LocalCapacity = 1024;
    const std::size_t size = m_input.size();
    unsigned char local[LocalCapacity + Padding];
    std::unique_ptr<unsigned char[]> allocated;
    unsigned char *packed = local;
    if (size > LocalCapacity) {
        allocated = std::make_unique_for_overwrite<unsigned char[]>(size + Padding);
        packed = allocated.get();
    }
    if (!packAscii(m_input.data(), size, packed))
        return {};
    return readPacked(packed, m_input.data(), m_variables, m_known);
}

} // namespace tallyleaf
