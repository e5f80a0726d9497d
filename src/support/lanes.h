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

inline double sumOf(const Lanes& lanes) { return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]); }

/// Lanes kept in single precision, for values that a loop only reads from memory and is bound by reading.
using StoredLanes [[gnu::vector_size(nLanes * sizeof(float)), gnu::aligned(nLanes * sizeof(float)), gnu::may_alias]] =
    float;

inline const StoredLanes* storedLanesAt(const float* values) { return reinterpret_cast<const StoredLanes*>(values); }

/// Element by element, which GCC compiles to one conversion; it splits a conversion of the whole vector in two.
inline void widen(const StoredLanes& stored, Lanes& lanes) {
    static_assert(nLanes == 4);
    lanes = Lanes{stored[0], stored[1], stored[2], stored[3]};
}

/// Zeroed values that start on a cache line, so that no vector load has to straddle two.
template <typename Value>
class AlignedArray {
public:
    static constexpr std::size_t perCacheLine = 64 / sizeof(Value);

    static constexpr std::size_t roundDown(std::size_t count) { return count / perCacheLine * perCacheLine; }
    static constexpr std::size_t roundUp(std::size_t count) { return roundDown(count + perCacheLine - 1); }

    AlignedArray() = default;
    explicit AlignedArray(std::size_t count) : storage_(count + perCacheLine - 1) {
        const std::size_t address = reinterpret_cast<std::uintptr_t>(storage_.data()) / sizeof(Value);
        values_ = std::span(storage_).subspan(roundUp(address) - address, count);
    }
    AlignedArray(const AlignedArray& other) : AlignedArray(other.values_.size()) {
        std::ranges::copy(other.values_, values_.begin());
    }
    AlignedArray(AlignedArray&&) noexcept = default;
    AlignedArray& operator=(const AlignedArray& other) {
        *this = AlignedArray(other);
        return *this;
    }
    AlignedArray& operator=(AlignedArray&&) noexcept = default;

    Value* data() { return values_.data(); }
    const Value* data() const { return values_.data(); }
    void clear() { std::ranges::fill(values_, Value{}); }

private:
    CountedVector<Value> storage_;
    std::span<Value> values_;
};

using AlignedValues = AlignedArray<double>;
using AlignedFloats = AlignedArray<float>;

}  // namespace qlmin
