// A set of atoms that is filled in any order and handed out in ascending order, without sorting.
#pragma once

#include <algorithm>

#include "support/allocation.h"
#include "support/bit_set.h"

namespace qlmin {

class AtomSet {
public:
    explicit AtomSet(int nAtoms) : words_(wordsFor(nAtoms)) {}

    void insert(int atom) { insertBit(words_, atom); }
    void erase(int atom) { eraseBit(words_, atom); }

    /// Calls visit(atom) for every member, of which none may be below `first`, and leaves the set empty.
    template <class Visit>
    void drain(int first, Visit&& visit) {
        forEachBit(words_, visit, first / wordBits);
        std::fill(words_.begin() + first / wordBits, words_.end(), 0);
    }

private:
    CountedVector<BitWord> words_;
};

}  // namespace qlmin
