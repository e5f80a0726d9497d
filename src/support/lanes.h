// Explicit vectors, for loops that the compiler cannot vectorise by itself, and storage that suits them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/allocation.h"

namespace qlmin {

/// Doubles that are worked on together. Pass them by reference: by value their ABI depends on the instruction set.
template <std::size_t width>
struct LanesOf {
    using Type [[gnu::vector_size(width * sizeof(double)), gnu::aligned(alignof(double)), gnu::may_alias]] = double;
};

inline constexpr std::size_t nLanes = 4;
using Lanes = LanesOf<nLanes>::Type;

// Pointers, because clang takes a reference that a function returns to be aligned to the whole vector.
inline Lanes* lanesAt(double* values) { return reinterpret_cast<Lanes*>(values); }
inline const Lanes* lanesAt(const double* values) { return reinterpret_cast<const Lanes*>(values); }

/// Asks for the cache line at `address` ahead of its use. A product streams its blocks and tiles from memory, and
/// without it each load of them waited on its line.
inline void prefetch(const void* address) { __builtin_prefetch(address); }

inline double sumOf(const Lanes& lanes) { return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]); }

/// Zeroed doubles that start on a cache line, so that no vector load has to straddle two.
class AlignedValues {
public:
    static constexpr std::size_t perCacheLine = 8;

    static constexpr std::size_t roundDown(std::size_t count) { return count / perCacheLine * perCacheLine; }
    static constexpr std::size_t roundUp(std::size_t count) { return roundDown(count + perCacheLine - 1); }

    AlignedValues() = default;
    explicit AlignedValues(std::size_t count) : storage_(count + perCacheLine - 1) {
        const std::size_t address = reinterpret_cast<std::uintptr_t>(storage_.data()) / sizeof(double);
        values_ = std::span(storage_).subspan(roundUp(address) - address, count);
    }
    AlignedValues(const AlignedValues& other) : AlignedValues(other.values_.size()) {
        std::ranges::copy(other.values_, values_.begin());
    }
    AlignedValues(AlignedValues&&) = default;
    AlignedValues& operator=(const AlignedValues& other) { return *this = AlignedValues(other); }
    AlignedValues& operator=(AlignedValues&&) = default;

    double* data() { return values_.data(); }
    const double* data() const { return values_.data(); }
    void clear() { std::ranges::fill(values_, 0.0); }

private:
    CountedVector<double> storage_;
    std::span<double> values_;
};

}  // namespace qlmin
