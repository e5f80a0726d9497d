// The four force-field set-ups. Each types the atoms and fills `ctx.terms`, `ctx.nonbonded` and the set-up's share of
// `ctx.pairs` in a context that `resetForceField` has emptied.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

struct SetupResult {
    State state = State::Success;
    bool usedExtensions = false;  ///< some types or parameters are estimates
};

SetupResult setUpMerck(FFContext& ctx, std::span<const Vec3> xyz);
SetupResult setUpCharmm(FFContext& ctx);
SetupResult setUpSybyl(FFContext& ctx, std::span<const Vec3> xyz);
/// Takes each atom's geometry class from its type in `ctx.typing`.
SetupResult setUpXFF(FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
