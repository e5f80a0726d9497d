// Sorts the non-bonded pairs into distance classes and keeps them there as the atoms move.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Classifies every pair afresh, builds the grid where one is needed and marks the Hessian pattern stale.
State sortNonbondedPairs(FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
