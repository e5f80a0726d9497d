// The analytic second derivatives, as 3 x 3 blocks in compressed rows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "context/pair_tiles.h"
#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

/// Why a block is in the pattern. Those up to `pcgLevel` enter the preconditioner.
enum class HessPairClass : uint8_t { Self = 0, Bonded = 1, Other = 3, Touch = 4, OneFour = 5, Near = 6, Mid = 7 };

/// The pairs that are taken out of the pattern because only products with them are wanted.
struct TiledPairs {
    PairTiles near, mid;
    GroupedVectors positions;            ///< at which they were evaluated
    CountedVector<Mat3> diagonalBlocks;  ///< what they add to each atom's own

    bool empty() const { return near.empty() && mid.empty(); }
    PairTiles& of(HessPairClass pairClass) { return pairClass == HessPairClass::Near ? near : mid; }
};

/// The far pairs keep only their atoms' diagonal blocks, which miss what they resist when whole regions of a protein
/// move together. What is kept for that: the far pairs' blocks summed over groups of atoms that lie next to each other
/// in the numbering, as a residue's do, so that a product can apply them to the groups' mean moves.
struct FarGroupCouplings {
    /// Atoms per group; a whole number of vectors, and enough that there are at most `maxGroups`.
    int groupSize = 0;
    int nGroups = 0;
    CountedVector<Mat3> sums;  ///< nGroups x nGroups; [a][b] sums the blocks of far pairs i < j, i in a, j in b

    static constexpr int minGroupSize = 16;
    static constexpr int maxGroups = 512;  ///< 19 MB for the largest molecules

    bool empty() const { return nGroups == 0; }
    Mat3& sum(int a, int b) { return sums[static_cast<std::size_t>(a) * nGroups + b]; }
    const Mat3& sum(int a, int b) const { return sums[static_cast<std::size_t>(a) * nGroups + b]; }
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

    Mat3& ownBlock(int atom) { return hessValues[hessRowStart[atom]]; }
    Mat3 untiledDiagonalBlock(int atom) const {
        return hessValues[hessRowStart[atom]] + nbDiagBlocks[atom] + farDiagBlocks[atom];
    }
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
