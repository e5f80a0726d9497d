// Turns constraints into terms and hides the terms inside rigid groups, for the length of one minimisation.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Whether its kind is known, its atoms exist and differ, and its numbers are finite. Any other constraint is ignored.
bool isWellFormed(const MmConstraint& constraint, int nAtoms);

/// Call it with the pairs classified. Constraints that are still installed are cleared first.
State setConstraints(FFContext& ctx, std::span<const MmConstraint> constraints, std::span<const Vec3> xyz);

/// Restores the force field and classifies the pairs at `xyz`.
State clearConstraints(FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
