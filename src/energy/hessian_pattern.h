// Chooses the atom pairs whose second derivatives are stored.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// Whether the pattern holds the pairs of a class. The others keep only their diagonal blocks.
constexpr bool inPattern(HessPairClass pairClass, int Mtype) {
    return pairClass < HessPairClass::Near || static_cast<int>(pairClass) <= Mtype;
}

/// Builds the pattern for the current terms, pair classes, `Mtype` and `pcgLevel`.
State setUpSparseHessian(FFContext& ctx);
/// The same in the middle of a run: a failure tells the host's exit callback, throws and keeps the old pattern.
void refreshSparseHessian(FFContext& ctx);
void printHessianPattern(const FFContext& ctx);
/// Dumps the blocks and, when there is one, the preconditioner.
void printHessianBlocks(const FFContext& ctx);

}  // namespace qlmin
