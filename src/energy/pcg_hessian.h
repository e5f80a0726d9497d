// Builds the minimizer's preconditioner from the sparse Hessian.
#pragma once

#include <cstdint>

#include "context/ff_context.h"

namespace qlmin {

/// Gives `matrix` a block for every pair of variable atoms whose class is at most `pcgLevel`.
void buildPcgPattern(PcgHessian& matrix, const FFContext& ctx);

/// Writes the current second derivatives over the pattern; a block that has left the sparse Hessian becomes zero.
void fillPcgValues(PcgHessian& matrix, const FFContext& ctx);

/// The same for a host's pattern over single variables: row pointers IA and columns JA, both counted from 1.
void fillPcgValues(const int32_t* IA, const int32_t* JA, double* values, FFContext& ctx);

}  // namespace qlmin
