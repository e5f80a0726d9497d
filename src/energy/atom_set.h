// A set of atoms that is filled in any order and handed out in ascending order, without sorting.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "support/allocation.h"

namespace qlmin {

class AtomSet {
public:
    explicit AtomSet(int nAtoms) : words_(nAtoms / wordBits + 1) {}

    void insert(unsigned atom) { words_[atom / wordBits] |= bitOf(atom); }
    void erase(unsigned atom) { words_[atom / wordBits] &= ~bitOf(atom); }

    /// Calls visit(atom) for every member, of which none may be below `first`, and leaves the set empty.
    template <class Visit>
    void drain(int first, Visit&& visit) {
        for (int word = first / wordBits; word < std::ssize(words_); ++word) {
            for (uint64_t bits = std::exchange(words_[word], 0); bits != 0; bits &= bits - 1) {
                visit(word * wordBits + std::countr_zero(bits));
            }
        }
    }

private:
    static constexpr int wordBits = 64;
    static uint64_t bitOf(unsigned atom) { return uint64_t{1} << atom % wordBits; }

    CountedVector<uint64_t> words_;
};

}  // namespace qlmin
