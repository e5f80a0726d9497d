// The classes of the multipole mode: atoms in adjacent cells are touching or near, and the octree takes all others.
#pragma once

#include <span>

#include "energy/pair_classes.h"

namespace qlmin {

/// Builds the grid and its tree, and fills the empty touch and near lists. Throws std::bad_alloc.
void classifyByCell(FFContext& ctx, std::span<const Vec3> xyz);
/// Bins the atoms again, and rebuilds the tree and the lists from the same cells. Throws std::bad_alloc.
ClassChanges reclassifyByCell(FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
