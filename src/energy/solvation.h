// The continuum solvation energies. They search the context's grid, and are 0 without solvation parameters.
#pragma once

#include "context/ff_context.h"
#include "energy/evaluation.h"

namespace qlmin {

double calcSolvSasa(FFContext& ctx, const Evaluation& at);
/// For `Solvation::Sm50r` and `Solvation::Sm50rCheap`.
double calcSolvSM5(FFContext& ctx, Solvation method, const Evaluation& at);

}  // namespace qlmin
