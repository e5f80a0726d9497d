// A set of unordered atom pairs, as sorted keys: high + keyStride · low.
//
// A list that cannot grow says so, tells the host's exit callback and, if that returns, throws std::bad_alloc with the
// list unchanged: a run must not go on without some of its pairs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace qlmin {

/// The largest stride whose keys stay below 2^31.
inline constexpr int maxPairListAtoms = 46340;

struct AtomPair {
    int low, high;
    bool operator==(const AtomPair&) const = default;
};

struct PairList {
    std::vector<uint32_t> pairKeys;
    uint32_t keyStride = 32768;

    int pairCount() const { return static_cast<int>(pairKeys.size()); }
    bool empty() const { return pairKeys.empty(); }
    uint32_t keyOf(int a, int b) const {
        return static_cast<uint32_t>(std::max(a, b)) + keyStride * static_cast<uint32_t>(std::min(a, b));
    }
};

/// Empties the list and reserves room. Failing that, says so and throws std::bad_alloc.
void initPairList(PairList& list, int stride, int capacity);
/// Takes constant time when pairs come in key order.
void addPair(PairList& list, int a, int b);
/// Adds pairs that come in any order, with one sort.
void addPairs(PairList& list, std::span<const AtomPair> pairs);
void removePair(PairList& list, int a, int b);
bool hasPair(const PairList& list, int a, int b);
void mergePairList(PairList& destination, const PairList& source);
void subtractPairList(PairList& destination, const PairList& source);

/// Calls visit(low, high) in key order, without dividing.
template <class Visit>
void forEachPair(const PairList& list, Visit&& visit) {
    int low = 0;
    uint32_t rowStart = 0;
    for (const uint32_t key : list.pairKeys) {
        for (; key - rowStart >= list.keyStride; rowStart += list.keyStride) ++low;
        visit(low, static_cast<int>(key - rowStart));
    }
}

}  // namespace qlmin
