// Ring perception, against graphs whose cycles can be counted by hand.
#include "typing/rings.h"

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <numbers>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;
using Census = std::map<int, int>;

// The graph owns the words of its bond table and frees them with freeBondTable. The BondTable
// objects made in join() and search() are short-lived views of the same words, and search() leaves
// its results in the two public members.
class Graph {
public:
    explicit Graph(int nAtoms, int slotsPerAtom = 4)
        : nAtoms_(nAtoms), words_(mallocBondTable(nAtoms, slotsPerAtom, 2.0F), freeBondTable) {}

    void join(int i, int j, int type = BondType::Single) { BondTable(words_.get()).addBond(i, j, type); }
    void cycle(const std::vector<int>& atoms) {
        // The remainder joins the last atom to the first: {0, 2, 4} gives the bonds 0-2, 2-4 and
        // 4-0.
        for (std::size_t i = 0; i < atoms.size(); ++i) join(atoms[i], atoms[(i + 1) % atoms.size()]);
    }
    State search() { return findRings(nAtoms_, BondTable(words_.get()), typing.rings, fragments); }

    /// The number of rings of each size.
    Census census() {
        // A failed EXPECT does not stop the function, so the census still counts whatever rings
        // the search left.
        EXPECT_EQ(search(), State::Success);
        Census counts;
        for (const Ring& ring : typing.rings) ++counts[ring.size];
        return counts;
    }

    AtomTyping typing;
    Fragments fragments;

private:
    int nAtoms_;
    std::unique_ptr<int32_t, decltype(&freeBondTable)> words_;
};

Graph completeGraph(int nAtoms) {
    Graph graph(nAtoms, nAtoms);
    for (int i = 0; i < nAtoms; ++i) {
        for (int j = 0; j < i; ++j) graph.join(i, j);
    }
    return graph;
}

/// The truncated icosahedron of edge 2: the cyclic permutations of three points, with all signs.
Graph buckminsterfullerene() {
    constexpr double phi = std::numbers::phi;
    std::vector<Vec3> corners;
    for (const Vec3 seed : {Vec3{0, 1, 3 * phi}, Vec3{1, 2 + phi, 2 * phi}, Vec3{phi, 2, 2 * phi + 1}}) {
        // A zero x has no second sign, so that seed takes four sign patterns and not eight, or
        // corners would be doubled. With three permutations each, the seeds give 12 + 24 + 24 = 60
        // corners.
        for (int signs = 0; signs < (seed.x == 0 ? 4 : 8); ++signs) {
            const Vec3 p{signs & 4 ? -seed.x : seed.x, signs & 2 ? -seed.y : seed.y, signs & 1 ? -seed.z : seed.z};
            corners.insert(corners.end(), {p, {p.y, p.z, p.x}, {p.z, p.x, p.y}});
        }
    }
    Graph graph(60);
    for (int i = 0; i < 60; ++i) {
        for (int j = 0; j < i; ++j) {
            // Bonded corners are 2 apart and the next nearest, across a pentagon, about 3.24, so
            // 2.1 separates them despite rounding.
            if (pointDistance(corners[i], corners[j]) < 2.1) graph.join(i, j);
        }
    }
    return graph;
}

TEST(Rings, AreCanonicalAndSortedAlsoAmongHighAtomNumbers) {
    Graph graph(5000);
    graph.cycle({4999, 4100, 4500});
    graph.cycle({9, 4, 7, 2, 8, 6});
    graph.cycle({2100, 2050, 2049, 2060});
    ASSERT_EQ(graph.search(), State::Success);
    ASSERT_EQ(graph.typing.rings.size(), 3U);
    // A ring starts at its smallest atom and goes on to the smaller of that atom's two neighbours:
    // 2 lies between 7 and 8, so 7 follows. Unused places hold 0. The rings are sorted by their
    // atoms and not by size.
    EXPECT_THAT(graph.typing.rings[0].atoms, ElementsAre(2, 7, 4, 9, 6, 8, 0, 0));
    EXPECT_THAT(graph.typing.rings[1].atoms, ElementsAre(2049, 2050, 2100, 2060, 0, 0, 0, 0));
    EXPECT_THAT(graph.typing.rings[2].atoms, ElementsAre(4100, 4500, 4999, 0, 0, 0, 0, 0));
}

TEST(Rings, OnlyOrdinaryBondsCloseRingsAndJoinFragments) {
    Graph graph(6);
    graph.cycle({0, 2, 4});
    // Atoms 0 and 4 are already joined by the cycle. Joining them again changes the type of that
    // bond, which opens the ring but leaves the fragment connected through atom 2.
    graph.join(0, 4, BondType::Bridge);
    graph.join(1, 5, BondType::Aromatic);
    graph.join(1, 3, BondType::Ligand);
    graph.join(3, 5, -5);
    EXPECT_EQ(graph.census(), Census{});
    EXPECT_EQ(graph.fragments.count, 3);
    EXPECT_THAT(graph.fragments.fragmentOfAtom, ElementsAre(0, 1, 0, 2, 0, 1));
}

TEST(Rings, CagesAndDenseGraphsGiveEverySimpleCycle) {
    EXPECT_EQ(buckminsterfullerene().census(), (Census{{5, 12}, {6, 20}}));
    // C(9, k) (k - 1)! / 2.
    EXPECT_EQ(completeGraph(9).census(), (Census{{3, 84}, {4, 378}, {5, 1512}, {6, 5040}, {7, 12960}, {8, 22680}}));
}

TEST(Rings, LongChainsAndLaddersTakeNeitherStackNorTime) {
    constexpr int n = 10000;
    Graph graph(n);
    for (int i = 1; i < n; ++i) graph.join(i - 1, i);
    EXPECT_EQ(graph.census(), Census{});
    EXPECT_EQ(graph.fragments.count, 1);

    constexpr int rungs = n / 2;
    // The rungs fold the chain into a ladder. The last one, 4999-5000, is already a bond of the
    // chain. The 5000 rungs enclose 4999 squares, and two or three adjacent squares give the rings
    // of six and eight.
    for (int i = 0; i < rungs; ++i) graph.join(i, n - 1 - i);
    EXPECT_EQ(graph.census(), (Census{{4, rungs - 1}, {6, rungs - 2}, {8, rungs - 3}}));
}

TEST(Rings, AGraphWithBillionsOfCyclesIsRefused) {
    CapturedOutput output;
    Graph graph = completeGraph(40);
    // Cycles of eight alone number C(40, 8) * 7! / 2, about 194 billion. The search must give up
    // and leave no partial list.
    EXPECT_EQ(graph.search(), State::OutOfMemory);
    EXPECT_THAT(output.text(), testing::StartsWith("Unable to expand ring list\n"));
    EXPECT_TRUE(graph.typing.rings.empty());
}

TEST(Rings, MembershipKeepsTheSmallestRings) {
    Graph graph = completeGraph(5);
    ASSERT_EQ(graph.search(), State::Success);
    fillRingMembership(5, graph.typing);
    for (const auto& slots : graph.typing.ringMembership) {
        // Each atom lies in six triangles, enough to fill its slots, so no larger ring may appear.
        // at() throws if a slot holds no valid ring index.
        for (const int ring : slots) EXPECT_EQ(graph.typing.rings.at(ring).size, 3);
    }
}

}  // namespace
}  // namespace qlmin::test
