// Set operations on sorted pair keys.
#include "support/pair_list.h"

#include <new>

#include "support/messages.h"

namespace qlmin {
namespace {

/// Makes room for `extra` more keys, so that nothing after it can fail.
void makeRoom(PairList& list, std::size_t extra) {
    std::vector<uint32_t>& keys = list.pairKeys;
    const std::size_t needed = keys.size() + extra;
    // Spare capacity is used up first, so iterators into the keys survive only when no growth is
    // needed.
    if (needed <= keys.capacity()) return;
    try {
        // Doubling keeps repeated single additions cheap: a full list of capacity 10 asks for
        // max(11, 20) + 10 = 30. If the reservation fails, the keys are unchanged.
        keys.reserve(std::max(needed, 2 * keys.capacity()) + 10);
    } catch (const std::bad_alloc&) {
        mmPrintf("Unable to expand list of atoms pairs\n");
        mmFatalExit(State::OutOfMemory);
        // The exit callback may return, so the exception still has to stop the caller.
        throw;
    }
}

// Removes neighbouring repeats only, so the keys must be sorted.
void dropRepeats(std::vector<uint32_t>& keys) { keys.erase(std::unique(keys.begin(), keys.end()), keys.end()); }

}  // namespace

// Discards the old contents. A stride of zero or less leaves the default in place, and a negative
// capacity counts as 0.
void initPairList(PairList& list, int stride, int capacity) {
    list = PairList();
    if (stride > 0) list.keyStride = static_cast<uint32_t>(stride);
    try {
        list.pairKeys.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
    } catch (const std::bad_alloc&) {
        mmPrintf("Unable to allocate room for pair list\n");
        throw;
    }
}

void addPair(PairList& list, int a, int b) {
    std::vector<uint32_t>& keys = list.pairKeys;
    const uint32_t key = list.keyOf(a, b);
    // Pairs that arrive in ascending order are appended without a search.
    if (keys.empty() || keys.back() < key) {
        makeRoom(list, 1);
        keys.push_back(key);
        return;
    }
    // Kept as an index, since `makeRoom` may reallocate and invalidate iterators. It always names
    // an existing key, because the last key is at least `key` here.
    const auto place = std::ranges::lower_bound(keys, key) - keys.begin();
    if (keys[place] == key) return;
    makeRoom(list, 1);
    keys.insert(keys.begin() + place, key);
}

// Sorts only the new keys, then merges them with the old ones, which must already be sorted.
// Repeats within `pairs` or against the list vanish at the end, so room is made for all of them
// first.
void addPairs(PairList& list, std::span<const AtomPair> pairs) {
    std::vector<uint32_t>& keys = list.pairKeys;
    makeRoom(list, pairs.size());
    const int oldCount = list.pairCount();
    for (const AtomPair pair : pairs) keys.push_back(list.keyOf(pair.low, pair.high));
    std::sort(keys.begin() + oldCount, keys.end());
    std::inplace_merge(keys.begin(), keys.begin() + oldCount, keys.end());
    dropRepeats(keys);
}

// A pair that is not in the list leaves it unchanged.
void removePair(PairList& list, int a, int b) {
    const uint32_t key = list.keyOf(a, b);
    const auto place = std::ranges::lower_bound(list.pairKeys, key);
    if (place != list.pairKeys.end() && *place == key) list.pairKeys.erase(place);
}

bool hasPair(const PairList& list, int a, int b) { return std::ranges::binary_search(list.pairKeys, list.keyOf(a, b)); }

// Keys are merged as plain numbers, so both lists must form them alike. Merging {2, 4} into {1, 4}
// fills four places from the back to give 1, 2, 4, 4, and the repeat is then dropped.
void mergePairList(PairList& destination, const PairList& source) {
    // In a merge with itself, `added` would be the very vector that is resized below.
    if (source.empty() || &destination == &source) return;
    std::vector<uint32_t>& keys = destination.pairKeys;
    const std::vector<uint32_t>& added = source.pairKeys;
    makeRoom(destination, added.size());

    // From the top down, so that no key is overwritten before it has moved.
    std::size_t own = keys.size();
    std::size_t other = added.size();
    keys.resize(own + other);
    // Once the added keys run out, the remaining own keys already stand in their places.
    while (other > 0) {
        uint32_t& top = keys[own + other - 1];
        top = own > 0 && keys[own - 1] > added[other - 1] ? keys[--own] : added[--other];
    }
    dropRepeats(keys);
}

// Walks both sorted lists once and packs the surviving keys towards the front. `kept` never
// overtakes the key being read, so no unread key is overwritten.
void subtractPairList(PairList& destination, const PairList& source) {
    std::vector<uint32_t>& keys = destination.pairKeys;
    auto removed = source.pairKeys.begin();
    const auto end = source.pairKeys.end();
    std::size_t kept = 0;
    for (const uint32_t key : keys) {
        while (removed != end && *removed < key) ++removed;
        // `removed` stays put on a match; the next larger key moves it on.
        if (removed == end || *removed != key) keys[kept++] = key;
    }
    keys.resize(kept);
}

}  // namespace qlmin
