// One evaluation of a force field: energy components, gradient and second derivatives.
#pragma once

#include <cstdint>
#include <span>

#include "context/ff_context.h"
#include "energy/pair_classes.h"
#include "energy/request.h"

namespace qlmin {

/// Evaluates Cartesian coordinates in atom order, whatever the variable map; the results are in `ctx.energy` and
/// `ctx.hessian`. A re-classification comes first, so that they all belong to the new classes. Throws std::bad_alloc;
/// after a context's first call only a re-classification, a stale pattern or a solvent's growing grid allocates.
ClassChanges calcCartesian(FFContext& ctx, std::span<const Vec3> xyz, uint32_t request);

/// Evaluates a variable vector. From level 1 on, `gradient` receives the gradient over the variables.
ClassChanges calcEG(FFContext& ctx, std::span<const Vec3> variables, std::span<Vec3> gradient, uint32_t request);

inline double totalEnergy(const FFContext& ctx) { return ctx.energy.energyComponents[Slot::Total]; }

}  // namespace qlmin
