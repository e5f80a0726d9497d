// The continuum solvation energies. Without solvation parameters they are 0.
#pragma once

#include "context/ff_context.h"
#include "energy/evaluation.h"

namespace qlmin {

double calcSolvSasa(FFContext& ctx, const Evaluation& at);
/// For `Solvation::Sm50r` and `Solvation::Sm50rCheap`.
double calcSolvSM5(FFContext& ctx, Solvation method, const Evaluation& at);

}  // namespace qlmin
