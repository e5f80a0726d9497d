// Finds each ring once, from its lowest atom, along paths that can still return to that atom in time.
#include "typing/rings.h"

#include <algorithm>
#include <stdexcept>

#include "support/messages.h"

namespace qlmin {
namespace {

Fragments numberFragments(int nAtoms, BondTable bonds) {
    constexpr int unreached = -1;
    Fragments fragments{0, CountedVector<int>(nAtoms, unreached)};
    CountedVector<int> pending;
    pending.reserve(nAtoms);
    const auto reach = [&](int atom) {
        if (fragments.fragmentOfAtom[atom] != unreached) return;
        fragments.fragmentOfAtom[atom] = fragments.count;
        pending.push_back(atom);
    };
    for (int first = 0; first < nAtoms; ++first) {
        reach(first);
        if (pending.empty()) continue;
        while (!pending.empty()) {
            const int atom = pending.back();
            pending.pop_back();
            forEachLinked(bonds, atom, reach);
        }
        ++fragments.count;
    }
    return fragments;
}

class RingSearch {
public:
    RingSearch(int nAtoms, BondTable bonds, CountedVector<Ring>& rings)
        : bonds_(bonds), rings_(rings), degree_(nAtoms), distance_(nAtoms, outOfReach) {
        queue_.reserve(nAtoms);
        stripChains();
    }

    /// Appends the rings whose lowest atom is `root`.
    void searchFrom(int root) {
        if (isStripped(root)) return;
        int exits = 0;
        forEachLinked(bonds_, root, [&](int next) { exits += isEligible(next, root) ? 1 : 0; });
        if (exits < 2) return;

        measureDistances(root);
        path_ = {1, {root}};
        searchRingPaths();
        for (const int atom : queue_) distance_[atom] = outOfReach;
    }

private:
    static constexpr int outOfReach = maxRingSize + 1;

    bool isStripped(int atom) const { return degree_[atom] < 2; }
    bool isEligible(int atom, int root) const { return atom > root && !isStripped(atom); }

    /// Peels off terminal atoms until only rings and the links between them remain.
    void stripChains() {
        for (int atom = 0; atom < std::ssize(degree_); ++atom) {
            forEachLinked(bonds_, atom, [&](int /*next*/) { ++degree_[atom]; });
            if (isStripped(atom)) queue_.push_back(atom);
        }
        for (std::size_t head = 0; head < queue_.size(); ++head) {
            forEachLinked(bonds_, queue_[head], [&](int next) {
                if (--degree_[next] == 1) queue_.push_back(next);
            });
        }
    }

    /// No atom of a ring is more than half its size from the root. Leaves the atoms reached in the queue.
    void measureDistances(int root) {
        queue_.assign(1, root);
        distance_[root] = 0;
        for (std::size_t head = 0; head < queue_.size() && distance_[queue_[head]] < maxRingSize / 2; ++head) {
            const int atom = queue_[head];
            forEachLinked(bonds_, atom, [&](int next) {
                if (!isEligible(next, root) || distance_[next] != outOfReach) return;
                distance_[next] = distance_[atom] + 1;
                queue_.push_back(next);
            });
        }
    }

    /// An atom on the path counts as out of reach.
    void searchRingPaths() {  // NOLINT(misc-no-recursion): at most `maxRingSize` deep
        const int last = path_.atoms[path_.size - 1];
        for (const Neighbour neighbour : bonds_.neighbours(last)) {
            if (!isLink(last, neighbour)) continue;
            const int next = neighbour.atom;
            const int distance = distance_[next];
            if (next == path_.atoms[0]) {
                if (path_.atoms[1] < last) addRing();
            } else if (path_.size + distance <= maxRingSize) {
                distance_[next] = outOfReach;
                path_.atoms[path_.size++] = next;
                searchRingPaths();
                path_.atoms[--path_.size] = 0;
                distance_[next] = distance;
            }
        }
    }

    void addRing() {
        if (rings_.size() == maxRings) throw std::length_error("too many rings");
        rings_.push_back(path_);
    }

    BondTable bonds_;
    CountedVector<Ring>& rings_;
    CountedVector<int> degree_;
    CountedVector<int> distance_;  ///< bonds to the root
    CountedVector<int> queue_;
    Ring path_;
};

State searchAllRoots(RingSearch& search, const Fragments& fragments, CountedVector<Ring>& rings) {
    // From the top, so that each search sees only atoms whose own rings are known to be few enough.
    int root = static_cast<int>(fragments.fragmentOfAtom.size());
    const State state = guardAllocation("Unable to expand ring list\n", [&] {
        while (--root >= 0) search.searchFrom(root);
    });
    if (failed(state)) {
        mmPrintf("warning processing ring %d \n", static_cast<int>(rings.size()));
        mmPrintf("Error in walking fragment #%d in ring search\n", fragments.fragmentOfAtom[root] + 1);
        rings = CountedVector<Ring>();
    }
    return state;
}

}  // namespace

State findRings(int nAtoms, BondTable bonds, CountedVector<Ring>& rings, Fragments& fragments) {
    rings.clear();
    const State numbered = guardAllocation("Unable to allocate memory to store fragments\n",
                                           [&] { fragments = numberFragments(nAtoms, bonds); });
    if (failed(numbered)) return numbered;
    return guardAllocation("Unable to allocate memory for ring search\n", [&] {
        RingSearch search(nAtoms, bonds, rings);
        const State state = searchAllRoots(search, fragments, rings);
        std::ranges::sort(rings, {}, &Ring::atoms);
        return state;
    });
}

void fillRingMembership(int nAtoms, AtomTyping& typing) {
    std::array<int, 6> freeSlots{};
    freeSlots.fill(noRing);
    typing.ringMembership.assign(nAtoms, freeSlots);

    // A free slot counts as the largest ring, so the first of them is taken before any ring gives way.
    const auto sizeOf = [&](int ring) { return ring == noRing ? maxRingSize + 1 : typing.rings[ring].size; };
    for (int ring = 0; ring < std::ssize(typing.rings); ++ring) {
        for (const int atom : typing.rings[ring].members()) {
            int& slot = *std::ranges::max_element(typing.ringMembership[atom], {}, sizeOf);
            if (sizeOf(ring) <= sizeOf(slot)) slot = ring;
        }
    }
}

}  // namespace qlmin
