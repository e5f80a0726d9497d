// Chooses the atom pairs whose second derivatives are stored.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// Builds the pattern for the current terms, pair classes, `Mtype` and `pcgLevel`.
State setUpSparseHessian(FFContext& ctx);
/// Dumps the blocks and, when there is one, the preconditioner.
void printHessianBlocks(const FFContext& ctx);

}  // namespace qlmin
