// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tallyleaf {

/// The variables assigned by the lines of a note, with what rewind() needs to
/// go back to the variables in force before any line.
///
/// Every name ever assigned keeps a slot, and its copy of the name, for the
/// map's lifetime; the slot holds the name's assignments as a stack, each
/// with its line. Going back to a line forgets the assignments of that line
/// and after without touching them: it only notes the line, and each name
/// drops the assignments it has that are forgotten when it is next looked up
/// or assigned, all at once with a binary search of its stack. So no step,
/// going back included, costs more than a bounded amount of work (at most
/// logarithmic), whatever the number of names or of assignments of one name:
/// the table of names moves a few slots at a time into a table twice its
/// size when it grows, and the names and the assignments live in pieces that
/// never move. One step still grows with the number of names: handing the
/// smaller table back to the system once its last slot has moved, which the
/// system does in time proportional to its size.
///
/// Without history (the default), an assignment replaces the name's value
/// instead of adding to it, and rewind() goes back to the first line only.
class VariableMap {
public:
    explicit VariableMap(bool keepHistory = false) noexcept : m_keepHistory(keepHistory) {}
    VariableMap(const VariableMap &) = delete;
    VariableMap &operator=(const VariableMap &) = delete;
    VariableMap(VariableMap &&) noexcept = default;
    VariableMap &operator=(VariableMap &&) noexcept = default;
    ~VariableMap() = default;

    /// The hash of a name, built one character at a time while a name is
    /// read, so that looking it up needs no second pass over it.
    static constexpr std::uint32_t HashSeed = 2166136261u;
    static std::uint32_t hashStep(std::uint32_t hash, char16_t c) noexcept { return (hash ^ c) * 16777619u; }
    static std::uint32_t hashOf(std::u16string_view name) noexcept;

    /// Assigns `value` to `name` on line `line` (from 0) of the note. With
    /// history, the lines of the assignments since the last rewind() must
    /// not decrease.
    void set(std::u16string_view name, double value, std::size_t line = 0) { set(name, hashOf(name), value, line); }
    /// The same, with the hash of `name` known.
    void set(std::u16string_view name, std::uint32_t hash, double value, std::size_t line = 0);
    /// The value in force for exactly `name` (case-sensitive), or null. The
    /// pointer holds until the map next changes.
    const double *find(std::u16string_view name) const noexcept { return find(name, hashOf(name)); }
    /// The same, with the hash of `name` known.
    const double *find(std::u16string_view name, std::uint32_t hash) const noexcept;
    /// How many names are in force. Looks at every name: for tests.
    std::size_t size() const noexcept;

    /// Forgets the assignments of line `line` and of every line after it.
    /// Without history, forgets them all, whatever `line` is.
    void rewind(std::size_t line);
    /// Forgets every assignment, keeping the names' slots.
    void clear() { rewind(0); }

private:
    /// One assignment of a name.
    struct Assignment {
        double value;
        std::size_t line;
        std::uint32_t epoch; ///< how many rewinds came before it
    };

    /// A name ever assigned. An empty slot has length 0, which no name has.
    ///
    /// The name's assignments kept, oldest first, form a stack whose
    /// forgotten ones are always its newest: the first stands in the slot,
    /// and chunk k (from 0) holds the 2^(k+1) after those of the chunks
    /// before it, so that a stack of any height grows without moving.
    struct Slot {
        const char16_t *name;
        std::uint32_t length;
        std::uint32_t hash;
        std::uint32_t count; ///< assignments kept
        Assignment first;
        Assignment **chunks; ///< MaxChunks pointers, or null until the second assignment
    };
    static constexpr std::size_t MaxChunks = 31;

    /// Open addressing with linear probing; the size is a power of two, and
    /// the slots come zeroed from the system, so a new table is not written
    /// through before its slots are used.
    struct Table {
        struct Free {
            void operator()(Slot *entries) const noexcept;
        };
        std::unique_ptr<Slot[], Free> entries;
        std::size_t size = 0;
        std::size_t count = 0;

        /// A table owns its slots' stacks; one moved from is empty.
        Table() = default;
        Table(Table &&other) noexcept;
        Table &operator=(Table &&other) noexcept;
        ~Table();

        /// The slot that holds `name`, or the empty slot where it would go.
        Slot *slotOf(std::u16string_view name, std::uint32_t hash) const noexcept;
    };

    /// A name's slot, wherever the table growth has put it so far, or null.
    Slot *lookup(std::u16string_view name, std::uint32_t hash) const noexcept;
    /// Makes room for one more name and moves a few slots of the table being
    /// left behind.
    void makeRoom();
    /// Moves up to `count` slots of m_moving into m_names.
    void moveSome(std::size_t count) noexcept;
    /// Whether `a` was forgotten by a rewind() after it was made.
    bool forgotten(const Assignment &a) const noexcept;
    /// Drops the forgotten assignments at the top of `slot`'s stack: a look
    /// at the top, and a binary search when it is forgotten, so that going
    /// back over many assignments of one name costs no more than over one.
    void dropForgotten(Slot &slot) const noexcept;
    static Assignment &assignment(const Slot &slot, std::uint32_t index) noexcept;
    /// Puts `a` on top of `slot`'s stack.
    static void push(Slot &slot, const Assignment &a);
    /// Frees the chunks of `slot`'s stack, leaving it empty.
    static void freeStack(Slot &slot) noexcept;
    const char16_t *keepName(std::u16string_view name);

    static constexpr std::size_t NameChunkSize = std::size_t(1) << 16;

    bool m_keepHistory;
    Table m_names;          ///< the table names go into
    Table m_moving;         ///< the smaller table whose slots move into m_names, a few at a time
    std::size_t m_moved = 0; ///< slots of m_moving looked at so far
    std::vector<std::unique_ptr<char16_t[]>> m_nameChunks;
    char16_t *m_nameChunk = nullptr; ///< the piece short names go into
    std::size_t m_nameChunkUsed = 0;

    /// The rewinds that still tell which assignments are forgotten: their
    /// epochs and lines both increase from the first to the last, since a
    /// rewind to a line at or before an earlier one's makes that one say
    /// nothing more.
    struct Rewind {
        std::uint32_t epoch;
        std::size_t line;
    };
    std::vector<Rewind> m_rewinds;
    std::uint32_t m_epoch = 0;
};

} // namespace tallyleaf
