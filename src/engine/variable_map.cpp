// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/variable_map.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace tallyleaf {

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

} // namespace tallyleaf
