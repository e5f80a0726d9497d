// Builds the minimizer's preconditioner from the sparse Hessian.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// Writes the current second derivatives over whatever pattern `matrix` has.
void fillPcgValues(PcgHessian& matrix, const FFContext& ctx);

}  // namespace qlmin
