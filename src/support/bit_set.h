// Sets of small numbers, one bit each, in words that the caller owns.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace qlmin {

using BitWord = uint64_t;
inline constexpr unsigned wordBits = 64;

/// The words of a set that can hold every number below `limit`.
constexpr std::size_t wordsFor(unsigned limit) { return (limit + wordBits - 1) / wordBits; }

inline void insertBit(std::span<BitWord> set, unsigned member) {
    set[member / wordBits] |= BitWord{1} << (member % wordBits);
}
inline void eraseBit(std::span<BitWord> set, unsigned member) {
    set[member / wordBits] &= ~(BitWord{1} << (member % wordBits));
}

inline int countBits(std::span<const BitWord> set) {
    int count = 0;
    for (const BitWord word : set) count += std::popcount(word);
    return count;
}

/// Calls visit(member) in ascending order, from the word `firstWord` on.
template <class Visit>
void forEachBit(std::span<const BitWord> set, Visit&& visit, std::size_t firstWord = 0) {
    for (std::size_t index = firstWord; index < set.size(); ++index) {
        for (BitWord word = set[index]; word != 0; word &= word - 1) {
            visit(static_cast<int>(index * wordBits) + std::countr_zero(word));
        }
    }
}

}  // namespace qlmin
