// The geometry class of every atom, on which the rules of the X force field turn.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// The class of each atom's SYBYL type or hint code. Where that says nothing about the shape (no hint, an x-type, a
/// hint meant for another force field) the atom's bonds decide.
CountedVector<int> geometryClasses(const FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
