// Chooses the atom pairs whose second derivatives are stored.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// How the second derivatives of a class of pairs are kept, from the fullest to the scantiest.
enum class PairStorage { Blocks, Tiles, DiagonalOnly };

/// `Mtype` chooses the pairs whose blocks are stored. When only products are wanted, those that it leaves out are
/// tiled all the same: with their diagonal blocks alone, the Newton model of a protein missed much of the curvature
/// along its soft collective motions, and the inner loop took steps there that the line search cut to a few per cent.
inline PairStorage storageOf(HessPairClass pairClass, const SparseHessian& hessian) {
    if (pairClass < HessPairClass::Near) return PairStorage::Blocks;
    const int level = static_cast<int>(pairClass);
    if (hessian.productsOnly && level > hessian.pcgLevel) return PairStorage::Tiles;
    return level > hessian.Mtype ? PairStorage::DiagonalOnly : PairStorage::Blocks;
}

enum class Build { Now, WhenNeeded };

/// Builds the pattern for the current terms, pair classes, `Mtype` and `pcgLevel`.
State setUpSparseHessian(FFContext& ctx, Build when = Build::Now);
/// The same in the middle of a run: a failure tells the host's exit callback, throws and keeps the old pattern.
void refreshSparseHessian(FFContext& ctx);
/// A copy in which the tiled pairs have blocks like the others, as the dumps show it.
SparseHessian withoutTiles(const FFContext& ctx);
void printHessianPattern(const FFContext& ctx);
/// Dumps the blocks and, when there is one, the preconditioner.
void printHessianBlocks(const FFContext& ctx);

}  // namespace qlmin
