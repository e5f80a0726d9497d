// Pair lists against std::set.
#include "support/pair_list.h"

#include <gmock/gmock.h>

#include <random>
#include <set>

namespace qlmin {
namespace {

// Applies the same random changes to a PairList and to a std::set and compares the two after each
// step. Five operations take turns: adding one by one, as a batch and by merging, then removing
// one by one and by subtracting. The fixed seed makes a failure come back at the same step.
constexpr int nAtoms = 12;
using Pairs = std::set<std::pair<int, int>>;

void expectSame(const PairList& list, const Pairs& expected) {
    std::vector<std::pair<int, int>> visited;
    forEachPair(list, [&](int low, int high) { visited.emplace_back(low, high); });
    // The order is tested too: pairs must come by low atom, then by high, as the set sorts them.
    ASSERT_THAT(visited, testing::ElementsAreArray(expected));
    for (int low = 0; low < nAtoms; ++low) {
        for (int high = low + 1; high < nAtoms; ++high) {
            // The high atom is passed first, since a lookup must not depend on the order.
            ASSERT_EQ(hasPair(list, high, low), expected.contains({low, high}));
        }
    }
}

TEST(PairList, BehavesAsASetOfUnorderedPairs) {
    std::mt19937 random(1);
    PairList list;
    Pairs expected;
    initPairList(list, nAtoms, 0);
    for (int step = 0; step < 300; ++step) {
        PairList other;
        initPairList(other, nAtoms, 0);
        // The size runs from 0 to 7, so empty batches occur, and pairs may repeat or be in the
        // list already.
        std::vector<AtomPair> batch(random() % 8);
        const int operation = step % 5;
        for (AtomPair& pair : batch) {
            const auto a = static_cast<int>(random() % nAtoms);
            // The offset lies between 1 and 11, so b always differs from a: 11 with an offset of 1
            // wraps to 0.
            const auto b = static_cast<int>((a + 1 + random() % (nAtoms - 1)) % nAtoms);
            pair = {std::min(a, b), std::max(a, b)};
            addPair(other, a, b);
            if (operation == 0) addPair(list, a, b);
            if (operation == 3) removePair(list, a, b);
            if (operation < 3) expected.emplace(pair.low, pair.high);
            if (operation >= 3) expected.erase({pair.low, pair.high});
        }
        if (operation == 1) addPairs(list, batch);
        if (operation == 2) mergePairList(list, other);
        if (operation == 4) subtractPairList(list, other);
        // An ASSERT that fails in expectSame leaves only that function; this wrapper ends the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(expectSame(list, expected)) << "step " << step;
    }
}

TEST(PairList, HoldsTheLastPairOfTheLargestMolecule) {
    PairList list;
    initPairList(list, maxPairListAtoms, 1);
    // Atoms count from 0, so these are the two highest; they go in high first and must come out
    // low first.
    addPair(list, maxPairListAtoms - 1, maxPairListAtoms - 2);
    std::vector<AtomPair> visited;
    forEachPair(list, [&](int low, int high) { visited.push_back({low, high}); });
    EXPECT_THAT(visited, testing::ElementsAre(AtomPair{maxPairListAtoms - 2, maxPairListAtoms - 1}));
}

}  // namespace
}  // namespace qlmin
