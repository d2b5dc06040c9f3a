// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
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

/// The variables assigned by the lines of one evaluation. The map keeps its
/// own copy of every name it has seen, in one buffer that only grows, so a
/// name may come from a line that is gone by the time it is looked up. An
/// open-addressing hash table: lookups allocate nothing, and an insert only
/// when the table or the name buffer grows.
///
/// The table never shrinks. Emptying it, or going back to a saved state,
/// keeps its slots, so that a note evaluated again after a rewind fills the
/// table it had instead of growing one from nothing: growing rehashes every
/// name at once, which a caller that works in short slices cannot divide.
class VariableMap {
    struct Slot {
        std::size_t name = 0; ///< where the name starts in m_names
        std::size_t length = 0;
        std::uint32_t hash = 0;
        /// The slot is in use when this is its table's generation; emptying
        /// the table moves the generation on instead of touching every slot.
        std::uint32_t generation = 0;
        double value = 0.0;
    };

    /// Slots with linear probing; its size is always a power of two.
    struct Table {
        std::vector<Slot> entries = std::vector<Slot>(16);
        std::uint32_t generation = 1;
        std::size_t count = 0;

        bool inUse(const Slot &slot) const noexcept { return slot.generation == generation; }
        /// The slot that holds `name`, or the free slot where it would go.
        std::size_t slotOf(const std::u16string &names, std::u16string_view name, std::uint32_t hash) const noexcept;
        /// A free slot for a name known not to be in the table.
        std::size_t freeSlotFor(std::uint32_t hash) const noexcept;
        /// Makes room for one more name, keeping at least half of the slots
        /// free so that probe runs stay short.
        void reserveOneMore();
        /// Frees every slot, keeping them.
        void clear() noexcept;
    };

public:
    /// The hash of a name, built one character at a time while a name is
    /// read, so that looking it up needs no second pass over it.
    static constexpr std::uint32_t HashSeed = 2166136261u;
    static std::uint32_t hashStep(std::uint32_t hash, char16_t c) noexcept { return (hash ^ c) * 16777619u; }
    static std::uint32_t hashOf(std::u16string_view name) noexcept;

    /// Inserts `name`, or overwrites its earlier value.
    void set(std::u16string_view name, double value) { set(name, hashOf(name), value); }
    /// The same, with the hash of `name` known. Returns where the map keeps
    /// its copy of the name, for nameAt().
    std::size_t set(std::u16string_view name, std::uint32_t hash, double value);
    /// The value stored under exactly `name` (case-sensitive), or null.
    const double *find(std::u16string_view name) const noexcept { return find(name, hashOf(name)); }
    /// The same, with the hash of `name` known.
    const double *find(std::u16string_view name, std::uint32_t hash) const noexcept;
    std::size_t size() const noexcept { return m_table.count; }

    /// The map's copy of a name, at the place that set() returned.
    std::u16string_view nameAt(std::size_t place, std::size_t length) const noexcept
    {
        return std::u16string_view(m_names).substr(place, length);
    }

    /// Forgets every name in force, keeping the table's room.
    void clear() noexcept { m_table.clear(); }

    /// The names and values in force at one moment, to go back to later.
    /// Names stay in the map's buffer, which never shrinks, so a saved state
    /// is the table alone.
    class Saved {
        friend class VariableMap;
        Table m_table;
    };
    Saved save() const
    {
        Saved saved;
        saveInto(saved);
        return saved;
    }
    /// The same into an existing state, whose room is reused.
    void saveInto(Saved &saved) const { saved.m_table = m_table; }
    /// Back to the names and values of `saved`, which this map made. The
    /// table keeps its present size when it has grown since.
    void restore(const Saved &saved);
    /// How many slots save() copies.
    std::size_t tableSize() const noexcept { return m_table.entries.size(); }

private:
    /// The place of the map's copy of `name`, made on its first assignment.
    std::size_t keep(std::u16string_view name, std::uint32_t hash);

    Table m_table;              ///< the names in force
    Table m_known;              ///< every name ever assigned, with its copy in m_names
    std::u16string m_names;
};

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
