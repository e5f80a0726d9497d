// The analytic second derivatives, as 3 x 3 blocks in compressed rows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "context/pair_tiles.h"
#include "platform/vectorise.h"
#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

/// Why a block is in the pattern. Those up to `pcgLevel` enter the preconditioner.
enum class HessPairClass : uint8_t { Self = 0, Bonded = 1, Other = 3, Touch = 4, OneFour = 5, Near = 6, Mid = 7 };

/// The pairs that are taken out of the pattern because only products with them are wanted.
struct TiledPairs {
    /// The near pairs and the mid pairs, of those classes that are tiled: together, a tile held 0.73 pairs to the
    /// lane on a kinase, against 0.6 and 0.56 for each class alone.
    PairTiles pairs;
    GroupedVectors positions;            ///< at which they were evaluated
    CountedVector<Mat3> diagonalBlocks;  ///< what they add to each atom's own

    bool empty() const { return pairs.empty(); }
    /// Where the class's pairs begin among the places of the tiles.
    std::size_t firstPlaceOf(HessPairClass pairClass) const {
        return pairClass == HessPairClass::Near ? 0 : pairs.secondListStart;
    }
};

/// How the far pairs between two groups of atoms resist the groups' rigid motions: a translation t and a turn ω about
/// the group's centroid, which move a member at offset ρ from it by t + ω × ρ. In the order of the 6 x 6 matrix, with
/// t first: [tt tr; rt rr].
struct RigidCoupling {
    Mat3 tt, tr, rt, rr;

    RigidCoupling& operator+=(const RigidCoupling& other) {
        tt += other.tt, tr += other.tr, rt += other.rt, rr += other.rr;
        return *this;
    }
};

/// The same coupling seen from the other group: the transpose of the 6 x 6 matrix.
inline RigidCoupling reversed(const RigidCoupling& a) {
    return {transposed(a.tt), transposed(a.rt), transposed(a.tr), transposed(a.rr)};
}

/// Atoms that lie next to each other in the numbering, as a residue's do, taken `groupSize` at a time, with where
/// each group's rigid motion is measured from: its centroid.
struct AtomGroups {
    int groupSize = 0;  ///< a whole number of vectors
    int nGroups = 0;
    CountedVector<Vec3> centroids;
    CountedVector<Vec3> offsets;         ///< of each atom from its group's centroid, where the sums were made
    CountedVector<Mat3> inverseInertia;  ///< of each group, Σ |ρ|² 1 - ρ ρᵀ over its members, in Å⁻²

    int groupOf(int atom) const { return atom / groupSize; }
    int membersOf(int group, int nAtoms) const { return std::min(groupSize, nAtoms - group * groupSize); }
};

/// One pair of fine groups' coupling as the product reads it: the 6 x 6 matrix in rows padded to a whole vector.
struct alignas(32) FineCouplingBlock {
    static constexpr int width = 8;
    float rows[6][width];
};

/// The far pairs keep only their atoms' diagonal blocks, which miss what they resist when whole regions of a protein
/// move together. What is kept for that: the far pairs' blocks seen through the rigid motions of groups of atoms, so
/// that a product can apply them to the rigid motion that fits each group's moves best. Translations alone miss a
/// group's dipole turning in the field of the others, and on a protein's softest directions that made the curvature
/// come out negative where it is positive.
///
/// The rigid model errs most where two groups are close, for there an atom of one group is hardly further from the
/// other group than that group is wide; on the soft directions that end a protein's inner iterations, its curvature
/// then came out negative where the exact far pairs give a positive one. So pairs of small groups whose centroids lie
/// within `fineReach` of each other couple through their own rigid motions, and all other far pairs through those of
/// groups `coarseFactor` times as large. On those directions of a kinase, that recovered nine tenths of what the
/// exact far pairs add, more than small groups everywhere, in less than half of their storage.
struct FarGroupCouplings {
    static constexpr int minFineSize = 8;
    static constexpr int coarseFactor = 4;
    static constexpr int maxCoarseGroups = 384;  ///< 21 MB of coarse sums and 21 MB of matrix at the most
    static constexpr double fineReach = 20;      ///< in Å, between the centroids of two fine groups
    /// How far, in Å, any atom may move before the couplings and the far pairs' diagonal blocks are formed afresh. The
    /// far pairs are over 12 Å apart, so a move of 1 Å changes the blocks of the closest by a quarter at the most and
    /// the others by less, while forming them took six times as long as the far pairs' gradient. From eight perturbed
    /// starts each of proteins of 2,379, 2,489 and 4,334 atoms, this took about as many cycles as forming them at
    /// every cycle, and 13 to 25 % less time; 0.5 Å, 2 Å, and forming them only with each new pattern did about as
    /// well.
    static constexpr double reuseDistance = 1;

    AtomGroups fine, coarse;

    /// The pairs of fine groups a <= b within reach, row after row: b = fineColumns[place] for the places from
    /// fineRowStart[a] to fineRowStart[a + 1], in ascending order. The sums are over the far pairs i < j with i in a
    /// and j in b; a group's own sums the pairs both ways round, once the evaluation has completed it.
    CountedVector<int> fineRowStart, fineColumns;
    CountedVector<RigidCoupling> fineSums;
    CountedVector<FineCouplingBlock> fineBlocks;  ///< the completed sums, in single precision

    /// [a][b] for a <= b, row after row, over the far pairs i < j with i in a and j in b that no pair of fine groups
    /// took. Seen from b, the coupling is reversed.
    CountedVector<RigidCoupling> coarseSums;
    /// The completed coarse couplings as one symmetric matrix of 6·nGroups rows, a group's shift and then its turn,
    /// each row `stride` values long. A product streams all of it, so it is kept in single precision.
    CountedVector<float> coarseMatrix;
    int stride = 0;

    /// Where the atoms were when the couplings were formed; empty until they are, and again once the pairs have changed
    /// class. The far pairs' diagonal blocks there are `EnergyState::farBlocksRef`, which every evaluation of the far
    /// pairs with second derivatives leaves.
    CountedVector<Vec3> formedAt;

    static std::size_t sumsFor(int nGroups) { return static_cast<std::size_t>(nGroups) * (nGroups + 1) / 2; }
    bool empty() const { return coarse.nGroups == 0; }
    RigidCoupling& coarseSum(int a, int b) { return coarseSums[place(a, b)]; }
    const RigidCoupling& coarseSum(int a, int b) const { return coarseSums[place(a, b)]; }
    /// Of [a][b] among the coarse sums: the rows before a's hold nGroups, nGroups - 1, ... couplings.
    std::size_t place(int a, int b) const { return sumsFor(coarse.nGroups) - sumsFor(coarse.nGroups - a) + (b - a); }
};

/// The far pairs' blocks, whole, for products that take them exactly; formed in place of the couplings of groups
/// while `SparseHessian::exactFarPairs` asks for them. Only charged atoms have far pairs, and a protein's atoms are
/// nearly half uncharged, so the rows are those of the charged atoms alone, `atoms` in ascending order: row a holds the
/// a-th one's pairs with the b-th from `firstColumn(a)` to the padded count, and a pair that is not far holds zeros.
/// A pair is its stiffness and pull, as in the tiles, in single precision: a product streams 8 bytes a pair, where the
/// tiles take 17 with their indices. A kinase's 1,317 charged atoms of 2,379 fill 7 MB of rows, where as tiles its far
/// pairs took 149 MB.
struct FarPairRows {
    CountedVector<int> atoms;
    CountedVector<std::size_t> rowStart;  ///< of each row among the values: one more than there are rows
    CountedVector<float> stiffness, pull;
    /// Where the pairs were evaluated, from the first charged atom, so that single precision keeps their separations
    /// whatever the host's origin; padded with zeros.
    CountedVector<float> x, y, z;

    bool empty() const { return atoms.empty(); }
    int paddedCount() const { return wholeVectors(static_cast<int>(atoms.size())); }
    /// The first column of row a is a whole number of vectors in, so that a row is a whole number of them long.
    static int firstColumn(int a) { return (a + 1) / vectorLanes * vectorLanes; }
};

/// Row a holds the atom's own block, whole, and then ∂²E/∂x_a ∂x_b for its partners b > a in ascending order.
struct SparseHessian {
    int Mtype = 0;
    int pcgLevel = 0;
    int nHessPairs = -1;  ///< -1 until a pattern has been set up
    /// The pairs or terms have changed since; the pattern is rebuilt before second derivatives are formed.
    bool stale = false;
    /// Nobody will ask for the blocks of near and mid pairs beyond `pcgLevel`, so they may be kept as tiles.
    bool productsOnly = false;
    int nHessValuesUsed = 0;  ///< 9 per pair of the preconditioner and 3 per atom

    CountedVector<int> hessRowStart;  ///< one more than there are atoms
    CountedVector<int> hessColumns;
    CountedVector<HessPairClass> hessPairClass;
    CountedVector<Mat3> hessValues;

    // Pairs outside the pattern keep only their diagonal blocks.
    CountedVector<Mat3> nbDiagBlocks;
    CountedVector<Mat3> farDiagBlocks;

    TiledPairs tiled;
    FarGroupCouplings farGroups;  ///< only with `productsOnly`
    /// With `productsOnly`: the far pairs go to the products whole, as `farRows`, instead of through `farGroups`.
    bool exactFarPairs = false;
    FarPairRows farRows;

    Mat3& ownBlock(int atom) { return hessValues[hessRowStart[atom]]; }
    /// The atom's own block with what the listed pairs add to it, but not the far pairs.
    Mat3 listedDiagonalBlock(int atom) const { return hessValues[hessRowStart[atom]] + nbDiagBlocks[atom]; }
    Mat3 untiledDiagonalBlock(int atom) const { return listedDiagonalBlock(atom) + farDiagBlocks[atom]; }
    /// All that is known of ∂²E/∂x_a².
    Mat3 totalDiagonalBlock(int atom) const {
        return tiled.empty() ? untiledDiagonalBlock(atom) : untiledDiagonalBlock(atom) + tiled.diagonalBlocks[atom];
    }

    /// Calls visit(a, b, block, pairClass) for every block with a <= b; the diagonal ones are the total blocks.
    template <class Visit>
    void forEachBlock(Visit&& visit) const {
        for (int a = 0; a + 1 < static_cast<int>(hessRowStart.size()); ++a) {
            visit(a, a, totalDiagonalBlock(a), HessPairClass::Self);
            for (int place = hessRowStart[a] + 1; place < hessRowStart[a + 1]; ++place) {
                visit(a, hessColumns[place], hessValues[place], hessPairClass[place]);
            }
        }
    }

    /// The place of the block of low < high, or -1 when the pattern leaves it out.
    int findBlock(int low, int high) const {
        // A bisection without branches, which could not be predicted.
        int place = hessRowStart[low];
        for (int count = hessRowStart[low + 1] - place; count > 1; count -= count / 2) {
            place += hessColumns[place + count / 2] <= high ? count / 2 : 0;
        }
        return low < high && hessColumns[place] == high ? place : -1;
    }

    /// Adds ∂²E/∂x_a ∂x_b and, with it, its transpose.
    void addCoupling(int a, int b, const Mat3& block) {
        if (a == b) {
            ownBlock(a) += block + transposed(block);
        } else if (const int place = findBlock(std::min(a, b), std::max(a, b)); place >= 0) {
            hessValues[place] += a < b ? block : transposed(block);
        }
    }
};

}  // namespace qlmin
