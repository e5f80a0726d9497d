// The path of a line search. It is straight, except that a terminal atom swings about its anchor, so that turning a
// methyl or hydroxyl group does not stretch its bonds.
#pragma once

#include <span>

#include "context/variable_map.h"

namespace qlmin {

/// x becomes the point at `step` along the path that leaves x0 with velocity p.
void moveAtoms(const VariableMap& map, std::span<Vec3> x, std::span<const Vec3> x0, double step,
               std::span<const Vec3> p);

/// dE/dstep at the point x of that path, where the gradient is g.
double calgdp(const VariableMap& map, std::span<const Vec3> g, std::span<const Vec3> p, std::span<const Vec3> x0,
              std::span<const Vec3> x);

}  // namespace qlmin
