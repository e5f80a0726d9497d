// The rows of one section of the parameter file, found by their atom types in constant time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "support/allocation.h"

namespace qlmin {

/// A hash table with linear probing, which meets rows of equal key in the order in which they were added.
template <std::size_t keyLength, class Value>
class RowTable {
public:
    using Key = std::array<int, keyLength>;

    /// An empty table with room for this many rows and no more.
    explicit RowTable(std::size_t capacity = 0) : slots_(std::bit_ceil(4 * capacity + 1), emptySlot) {
        rows_.reserve(capacity);
    }

    void add(const Key& key, const Value& value) {
        std::size_t slot = firstSlot(key);
        while (slots_[slot] != emptySlot) slot = nextSlot(slot);
        slots_[slot] = static_cast<int>(rows_.size());
        rows_.push_back({key, value});
    }

    Value& lastAdded() { return rows_.back().value; }

    /// The first row with this key that `accepts` likes, or null.
    template <class Predicate>
    const Value* find(const Key& key, Predicate&& accepts) const {
        for (std::size_t slot = firstSlot(key); slots_[slot] != emptySlot; slot = nextSlot(slot)) {
            const Row& row = rows_[slots_[slot]];
            if (row.key == key && accepts(row.value)) return &row.value;
        }
        return nullptr;
    }

    const Value* find(const Key& key) const {
        return find(key, [](const Value& /*value*/) { return true; });
    }

private:
    struct Row {
        Key key;
        Value value;
    };
    static constexpr int emptySlot = -1;

    std::size_t firstSlot(const Key& key) const {
        constexpr uint64_t goldenRatio = 0x9E3779B97F4A7C15;
        uint64_t packed = 0;
        for (const int column : key) packed = packed * 307 + static_cast<uint32_t>(column);
        return (packed * goldenRatio >> 40) & (slots_.size() - 1);
    }
    std::size_t nextSlot(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

    CountedVector<Row> rows_;
    CountedVector<int> slots_;
};

}  // namespace qlmin
