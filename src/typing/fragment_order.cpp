// With every ring system contracted to one node a fragment is a tree, and its backbone is that tree's heaviest path.
#include "typing/fragment_order.h"

#include <algorithm>
#include <cstdint>

#include "support/elements.h"
#include "support/messages.h"
#include "typing/bonding_table.h"

namespace qlmin {
namespace {

using Atoms = CountedVector<int>;

// Finds a backbone for each fragment and collects the atoms off it as spinage. For the first atom
// of a fragment, orderFragments calls backboneOf, which spreads a spanning tree, contracts the
// cycles closed by the remaining bonds, weighs branches from the leaves up and walks down the two
// heaviest branches of the best node. The steps hand on their results in tree_ and atoms_, so
// their order is fixed. Walks inside a ring system use the second search, inSystem_, because the
// tree must last until the backbone is complete.
constexpr int64_t linkWeight = 100000;

// Hydrogen and any lower number weigh 1000, carbon 12000. Numbers above maxAtomicNumber count as
// that number.
int leafWeight(int element) { return element <= Element::H ? 1000 : 2000 * std::min(element, maxAtomicNumber); }

int elementCode(int element) {
    // The code is the place in this list: carbon gives 0, nitrogen 2, and an element that is not
    // listed gives 9.
    constexpr std::array byCode{Element::C,  Element::B, Element::N, Element::O, Element::Al,
                                Element::Si, Element::P, Element::S, Element::Cl};
    return static_cast<int>(std::ranges::find(byCode, element) - byCode.begin());
}

/// A breadth-first search whose cost depends only on the atoms that it reaches.
class Search {
public:
    Search(int nAtoms, BondTable bonds) : bonds_(bonds), parent_(nAtoms), depth_(nAtoms, unreached) {}

    /// Spreads from `start` over the atoms that it `admits`, and no deeper than the nearest that `isGoal`.
    template <class Admits, class IsGoal>
    void spread(int start, Admits admits, IsGoal isGoal) {
        // Only the atoms of the last search are reset, which keeps a small search cheap in a large
        // molecule. Parents are not reset, so parent() means something only for atoms in
        // reached().
        for (const int atom : reached_) depth_[atom] = unreached;
        reached_.clear();
        reach(start, noAtom);
        for (std::size_t next = 0; next < reached_.size() && !isGoal(reached_[next]); ++next) {
            const int atom = reached_[next];
            forEachLinked(bonds_, atom, [&](int neighbour) {
                if (depth_[neighbour] == unreached && admits(neighbour)) reach(neighbour, atom);
            });
        }
    }

    const Atoms& reached() const { return reached_; }
    int parent(int atom) const { return parent_[atom]; }
    int depth(int atom) const { return depth_[atom]; }

private:
    static constexpr int unreached = -1;

    void reach(int child, int parent) {
        parent_[child] = parent;
        depth_[child] = parent == noAtom ? 0 : depth_[parent] + 1;
        reached_.push_back(child);
    }

    BondTable bonds_;
    Atoms reached_, parent_;
    CountedVector<int> depth_;
};

struct Branch {
    int64_t weight = 0;
    int node = noAtom;
};

/// A node is a ring system or an atom in none, and is known by its atom nearest to the root of the spanning tree.
class BackboneFinder {
public:
    explicit BackboneFinder(const FFContext& ctx)
        : ctx_(ctx), tree_(ctx.nAtoms, ctx.bondTable), inSystem_(ctx.nAtoms, ctx.bondTable), atoms_(ctx.nAtoms) {
        // Each atom starts as a node of its own. This and the ring counts are set up once for all
        // fragments, whose atoms do not overlap.
        for (int atom = 0; atom < ctx.nAtoms; ++atom) atoms_[atom].node = atom;
        for (const Ring& ring : ctx.typing.rings) {
            for (const int atom : ring.members()) ++atoms_[atom].rings;
        }
    }

    Atoms backboneOf(int firstAtom) {
        tree_.spread(
            rootNear(firstAtom), [](int /*atom*/) { return true; }, [](int /*atom*/) { return false; });
        contractRingSystems();
        const int centre = weighBranches();
        const auto [heaviest, second] = atoms_[centre].heaviest;
        // The atom of the centre's node on which the heaviest branch hangs. In a ring system it
        // need not be the atom that stands for the node.
        const int turn = heaviest.node == noAtom ? centre : tree_.parent(heaviest.node);
        Atoms backbone;
        if (heaviest.node != noAtom) descend(heaviest.node, atoms_[heaviest.node].heaviest[0], backbone);
        // The first walk leads outwards, so it is reversed to run from the leaf to the centre. For
        // a chain A-B-C with centre B, the first walk gives A and the second appends B and C.
        std::ranges::reverse(backbone);
        descend(turn, second, backbone);
        return backbone;
    }

private:
    struct AtomState {
        int node = noAtom;
        int rings = 0;
        // Of the atom that stands for a node.
        bool isRingSystem = false;
        int mostRings = 0;
        std::array<Branch, 2> heaviest;
    };

    int rootNear(int atom) const {
        // Steps inwards from an end atom: a methyl hydrogen moves to its carbon, which has several
        // neighbours and stays. The limit is needed because the two atoms of a diatomic fragment
        // would swap for ever.
        for (int move = 0; move < 3; ++move) {
            Atoms neighbours;
            forEachLinked(ctx_.bondTable, atom, [&](int neighbour) { neighbours.push_back(neighbour); });
            if (neighbours.size() == 1) atom = neighbours[0];
        }
        return atom;
    }

    // Each step also links the atom to its node's node, which shortens the way for later calls.
    int nodeOf(int atom) {
        while (atoms_[atom].node != atom) atom = atoms_[atom].node = atoms_[atoms_[atom].node].node;
        return atom;
    }

    /// Merges the nodes on the cycle that a bond outside the spanning tree closes.
    void contractCycle(int a, int b) {
        for (a = nodeOf(a), b = nodeOf(b); a != b;) {
            // The deeper node climbs first, so neither side can pass the point where the two ways
            // to the root meet. In a triangle with root 0 and the extra bond 1-2, atom 1 joins 0,
            // then atom 2 does, and the loop ends.
            if (tree_.depth(a) < tree_.depth(b)) std::swap(a, b);
            const int above = nodeOf(tree_.parent(a));
            atoms_[a].node = above;
            atoms_[above].isRingSystem = true;
            a = above;
        }
    }

    void contractRingSystems() {
        for (const int atom : tree_.reached()) {
            forEachLinked(ctx_.bondTable, atom, [&](int other) {
                // Such a bond turns up from both its ends; the second time both atoms are in one
                // node and nothing happens.
                if (tree_.parent(atom) != other && tree_.parent(other) != atom) contractCycle(atom, other);
            });
        }
        // This needs the final nodes, so it cannot join the loop above.
        for (const int atom : tree_.reached()) {
            int& mostRings = atoms_[nodeOf(atom)].mostRings;
            mostRings = std::max(mostRings, atoms_[atom].rings);
        }
    }

    template <class IsGoal>
    void searchNode(int start, IsGoal isGoal) {
        const int node = nodeOf(start);
        inSystem_.spread(
            start, [&](int atom) { return nodeOf(atom) == node; }, isGoal);
    }

    /// Prefers heteroatoms, and members far from those of their system that lie in the most rings.
    int64_t rankOf(int member) {
        const AtomState& system = atoms_[nodeOf(member)];
        if (!system.isRingSystem) return 0;
        const auto isHub = [&](int atom) { return atoms_[atom].rings == system.mostRings; };
        int64_t rank = 0;
        if (!isHub(member)) {
            searchNode(member, isHub);
            const Atoms& reached = inSystem_.reached();
            // A hub is found, because mostRings is the maximum over this very system and the
            // search can reach all of it.
            const int distance = inSystem_.depth(*std::ranges::find_if(reached, isHub));
            // The search stops at the first hub, by when all atoms at that distance have been
            // reached. Some one step further may be there too, and must not count.
            const auto isNearestHub = [&](int atom) { return isHub(atom) && inSystem_.depth(atom) == distance; };
            // In naphthalene the hubs are the two fusion carbons. A carbon next to one gets 10 + 1
            // = 11, the carbon beyond it 10 + 2 = 12, so a branch on the latter weighs more.
            rank = 10 * std::ranges::count_if(reached, isNearestHub) + distance;
        }
        return 100 * rank + int64_t{11} * elementCode(ctx_.atomicNumbers[member]);
    }

    int64_t weightOf(int node) const {
        const AtomState& state = atoms_[node];
        // A node's own element counts only if it is a leaf. A carbon whose heaviest branch is a
        // hydrogen weighs 1000 + 100000 = 101000, a chlorine leaf 34000.
        if (state.heaviest[0].node != noAtom) return state.heaviest[0].weight + linkWeight;
        return leafWeight(ctx_.atomicNumbers[node]) + (state.isRingSystem ? linkWeight : 0);
    }

    /// Works from the leaves to the root, and returns the node with the heaviest pair of branches.
    int weighBranches() {
        const Atoms& order = tree_.reached();
        // Reverse breadth-first order meets all branches of a node before the node itself, so its
        // weight is final when it is passed on. The root hangs on nothing and ends the loop.
        for (auto node = order.rbegin(); *node != order.front(); ++node) {
            if (nodeOf(*node) != *node) continue;
            const int anchor = tree_.parent(*node);
            Branch branch{weightOf(*node) + rankOf(anchor), *node};
            for (Branch& held : atoms_[nodeOf(anchor)].heaviest) {
                // Keeps the two heaviest in order: with 500 and 300 held, a 400 pushes out the
                // 300. On a tie the later branch, whose atom was reached earlier, goes first.
                if (branch.weight >= held.weight) std::swap(branch, held);
            }
        }
        // On a tie the atom reached first wins. A fragment that is a single node has only zero
        // weights, so this returns its root.
        return *std::ranges::max_element(
            order, {}, [&](int atom) { return atoms_[atom].heaviest[0].weight + atoms_[atom].heaviest[1].weight; });
    }

    /// Appends the shortest way from `entry` through its node to `branch`, and on down the heaviest branches to a leaf.
    void descend(int entry, Branch branch, Atoms& path) {
        for (; branch.node != noAtom; entry = branch.node, branch = atoms_[entry].heaviest[0]) {
            // The search runs backwards, from the atom that carries the branch to entry, so that
            // the parent links then lead from entry to the branch in path order.
            searchNode(tree_.parent(branch.node), [&](int atom) { return atom == entry; });
            for (int atom = entry; atom != noAtom; atom = inSystem_.parent(atom)) path.push_back(atom);
        }
        // Runs even without a branch, so a backbone has at least one atom.
        path.push_back(entry);
    }

    const FFContext& ctx_;
    Search tree_, inSystem_;
    CountedVector<AtomState> atoms_;
};

void listLabels(const FFContext& ctx, const Atoms& atoms) {
    constexpr std::size_t labelsPerLine = 15;
    for (std::size_t at = 0; at < atoms.size(); ++at) {
        // Breaks the line before the 16th label, the 31st and so on, but not before the first.
        if (at > 0 && at % labelsPerLine == 0) mmPutText("\n             :    ....  ");
        mmPrintf(" %4s", ctx.label(atoms[at]));
    }
}

}  // namespace

CountedVector<FragmentOrder> orderFragments(const FFContext& ctx, const Fragments& fragments) {
    CountedVector<FragmentOrder> orders(fragments.count);
    CountedVector<bool> inBackbone(ctx.nAtoms);
    BackboneFinder finder(ctx);
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        FragmentOrder& order = orders[fragments.fragmentOfAtom[atom]];
        // A backbone is never empty once found, so the search runs once per fragment. Its atoms
        // must be marked before the test below, as this atom may be one of them.
        if (order.backbone.empty()) {
            order.backbone = finder.backboneOf(atom);
            for (const int member : order.backbone) inBackbone[member] = true;
        }
        if (!inBackbone[atom]) order.spinage.push_back(atom);
    }
    return orders;
}

void listFragments(const FFContext& ctx, std::span<const FragmentOrder> orders) {
    for (int number = 0; const FragmentOrder& order : orders) {
        mmPrintf("Fragment %3d : Backbone ", ++number);
        listLabels(ctx, order.backbone);
        if (!order.spinage.empty()) mmPutText("\n             : Spinage  ");
        listLabels(ctx, order.spinage);
        mmPutText("\n");
    }
}

}  // namespace qlmin
