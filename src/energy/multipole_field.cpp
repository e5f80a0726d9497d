/*
 * Computes the nonbonded energy and gradient between atoms in cells that are not adjacent, by way
 * of an octree. buildTreeMultipoles first expands the charges of each node about a centre, from
 * the leaves up to the root. TreeWalk then goes through the whole tree once per leaf: distant
 * nodes are translated into the leaf's local expansion, and nearer leaves are summed pair by pair.
 * Both kinds of work are batched, and finish must be called after the last leaf to flush the
 * remaining pairs and halve the energies.
 */
#include "energy/multipole_field.h"

#include <array>

#include "energy/solid_harmonics.h"
#include "support/constants.h"

namespace qlmin {
namespace {

/// The centre of some charges, weighted by their squares.
class ChargeCentre {
public:
    explicit ChargeCentre(OctTreeNode& node) : node_(node) {
        // A node without charges keeps its geometric centre, since the first charge added replaces
        // this value entirely.
        node.chargeCentre = node.centre;
        node.charge = 0;
        node.charged = false;
    }

    void add(double charge, Vec3 place) {
        constexpr double leastWeight = 2e-8;  // so that neutral groups have a centre
        // Without the small addend, a branch whose children all have a net charge of 0 would
        // divide 0 by 0 below.
        const double weight = square(charge) + leastWeight;
        weight_ += weight;
        // A running weighted mean, for which weight_ must already include the new weight. Charges
        // 3 and 1 at x = 0 and x = 10 weigh about 9 and 1, so the centre moves to about x = 1.
        node_.chargeCentre += weight / weight_ * (place - node_.chargeCentre);
        node_.charge += charge;
        // Kept apart from the net charge: charges of 1 and -1 cancel, yet their group still has a
        // field.
        node_.charged = true;
    }

private:
    OctTreeNode& node_;
    double weight_ = 0;
};

void expandLeaf(OctTree& tree, int index, std::span<const Vec3> xyz, std::span<const double> charges) {
    OctTreeNode& leaf = tree.nodes[index];
    ChargeCentre centre(leaf);
    if (charges.empty()) return;
    const std::span atoms = tree.grid.atomsOf(leaf.cells.low);
    for (const int atom : atoms) {
        if (charges[atom] != 0) centre.add(charges[atom], xyz[atom]);
    }
    // Needs a second pass, because the centre of the expansion is final only after the last charge
    // is in.
    for (const int atom : atoms) {
        if (charges[atom] != 0) addCharge(tree.multipoles[index], charges[atom], xyz[atom] - leaf.chargeCentre);
    }
}

void expandBranch(OctTree& tree, int index) {
    OctTreeNode& node = tree.nodes[index];
    const auto forEachChargedChild = [&](auto&& visit) {
        // The nodes lie depth first, with `end` just past a node's subtree. If node 4 ends at 9
        // and its child 5 ends at 8, the next child is 8, and 9 stops the loop.
        for (int child = index + 1; child < node.end; child = tree.nodes[child].end) {
            if (tree.nodes[child].charged) visit(tree.nodes[child], tree.multipoles[child]);
        }
    };
    ChargeCentre centre(node);
    forEachChargedChild(
        [&](const OctTreeNode& child, const Expansion&) { centre.add(child.charge, child.chargeCentre); });
    forEachChargedChild([&](const OctTreeNode& child, const Expansion& multipole) {
        shiftMultipole(multipole, tree.multipoles[index], node.chargeCentre - child.chargeCentre);
    });
}

/// Backwards, so that children come before their parents.
void buildTreeMultipoles(OctTree& tree, std::span<const Vec3> xyz, std::span<const double> charges) {
    for (int index = static_cast<int>(tree.nodes.size()) - 1; index >= 0; --index) {
        // The steps below add to the expansion, so what an earlier evaluation left must go first.
        tree.multipoles[index] = {};
        if (tree.nodes[index].isLeaf()) {
            expandLeaf(tree, index, xyz, charges);
        } else {
            expandBranch(tree, index);
        }
    }
}

/// Sums what the atoms of each leaf feel. Every pair is met from both ends, so each end takes half of the energy and
/// the whole of its own derivatives.
class TreeWalk {
public:
    TreeWalk(FFContext& ctx, const PairModel& model, const Evaluation& direct, const Evaluation& translated)
        : ctx_(ctx), tree_(ctx.octTree), model_(model), direct_(direct), translated_(translated) {}

    // A node is taken whole, paired directly or opened by stepping to its first child. Leaves in
    // adjacent cells, the leaf itself among them, fall through and contribute nothing here.
    void visitLeaf(const OctTreeNode& leaf) {
        const CellRange& reach = tree_.reach[tree_.grid.indexOf(leaf.cells.low)];
        const int translationsBefore = ctx_.pairs.nM2L;
        local_ = {};
        for (int index = 0; index < std::ssize(tree_.nodes);) {
            const OctTreeNode& node = tree_.nodes[index];
            const bool inReach = node.cells.overlaps(reach);
            // A node that overlaps the reach is opened however distant it is, since an expansion
            // cannot leave out single excluded pairs.
            if (!inReach && wellSeparated(leaf, node)) {
                if (leaf.charged && node.charged) translate(index, leaf.chargeCentre - node.chargeCentre);
                index = node.end;
                continue;
            }
            if (node.isLeaf() && !cellsAdjacent(leaf.cells.low, node.cells.low)) {
                calcDirectBoxPairs(leaf, node, inReach);
            }
            ++index;
        }
        // Translations add to this leaf's local_, so they cannot wait for the next leaf as the
        // pair keys can.
        flushTranslations();
        if (ctx_.pairs.nM2L != translationsBefore) applyLocalExpansion(leaf);
    }

    MultipoleEnergy finish() {
        flushPairs();
        return {{0.5 * energy_.direct.electrostatic, 0.5 * energy_.direct.vdw}, 0.5 * energy_.translated};
    }

private:
    bool wellSeparated(const OctTreeNode& leaf, const OctTreeNode& node) const {
        const double gap = pointDistance(leaf.centre, node.centre) - leaf.radius - node.radius;
        // The gap between the two bounding spheres is measured against the node's radius alone.
        // With centres 20 apart and radii of 3 and 4 the gap is 13, which is enough for a
        // gridAlpha of 3 (12) but not of 4 (16).
        return gap >= ctx_.nonbondedRanges.gridAlpha * node.radius;
    }

    void translate(int index, Vec3 v) {
        ++ctx_.pairs.nM2L;
        if (squaredLength(v) == 0) {
            mmPrintf("DEBUG: WARNING!! R=0 in M2L\n");
            return;
        }
        translations_[nTranslations_++] = {&tree_.multipoles[index], v};
        if (nTranslations_ == translations_.size()) flushTranslations();
    }

    void flushTranslations() {
        multipoleToLocal(std::span(translations_).first(nTranslations_), local_);
        nTranslations_ = 0;
    }

    void applyLocalExpansion(const OctTreeNode& leaf) {
        for (const int atom : tree_.grid.atomsOf(leaf.cells.low)) {
            // `charges` may be empty, but then no node is charged, nothing is translated and this
            // is not reached.
            const double q = coulombConstant * model_.charges[atom];
            if (q == 0) continue;
            const Potential potential = evalLocalExpansion(local_, translated_.xyz[atom] - leaf.chargeCentre);
            energy_.translated += q * potential.value;
            if (translated_.level >= Derivatives::First) translated_.gradient[atom] += q * potential.gradient;
        }
    }

    void calcDirectBoxPairs(const OctTreeNode& leaf, const OctTreeNode& other, bool mayBeExcluded) {
        for (const int atom : tree_.grid.atomsOf(leaf.cells.low)) {
            for (const int partner : tree_.grid.atomsOf(other.cells.low)) {
                // The lookup is skipped for cells outside the reach, so the reach must cover all
                // excluded partners of the leaf's atoms.
                if (mayBeExcluded && hasPair(ctx_.pairs.excludedPairs, atom, partner)) continue;
                // The leaf's atom must come first, as it is the one that receives the derivatives.
                // With 1000 atoms, atom 7 and partner 42 give 7042.
                keys_[nKeys_++] = static_cast<uint32_t>(atom * ctx_.nAtoms + partner);
                if (nKeys_ == keys_.size()) flushPairs();
            }
        }
    }

    void flushPairs() {
        // The partner gets its derivatives when its own leaf is visited, so a pair met directly
        // from both ends is counted twice in nDirectBoxPairs.
        energy_.direct += calcNonbondedPairs(std::span(keys_).first(nKeys_), model_, {.rowAtomOnly = true}, direct_);
        ctx_.pairs.nDirectBoxPairs += static_cast<int>(nKeys_);
        nKeys_ = 0;
    }

    FFContext& ctx_;
    const OctTree& tree_;
    const PairModel& model_;
    const Evaluation& direct_;
    const Evaluation& translated_;

    MultipoleEnergy energy_;
    Expansion local_{};
    std::array<Translation, translationBatch> translations_{};
    std::size_t nTranslations_ = 0;
    std::array<uint32_t, 1024> keys_{};
    std::size_t nKeys_ = 0;
};

}  // namespace

MultipoleEnergy calcMultipoleField(FFContext& ctx, const PairModel& shortRange, const Evaluation& direct,
                                   const Evaluation& translated) {
    // Like the expansions, the direct pairs know neither buffer, cutoff nor periodic images.
    PairModel model = shortRange;
    model.coulomb = {};
    model.box = {};

    ctx.pairs.nDirectBoxPairs = ctx.pairs.nM2L = 0;
    buildTreeMultipoles(ctx.octTree, direct.xyz, model.charges);
    // The walk keeps references to the model and the tree, so the model has to outlive it and the
    // multipoles must be ready by now.
    TreeWalk walk(ctx, model, direct, translated);
    for (const OctTreeNode& node : ctx.octTree.nodes) {
        if (node.isLeaf()) walk.visitLeaf(node);
    }
    return walk.finish();
}

}  // namespace qlmin
