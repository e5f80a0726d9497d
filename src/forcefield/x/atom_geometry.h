// The geometry class of every atom, on which the rules of the X force field turn.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// The class of each atom's type. Where that says nothing about the shape (an x-type, the code for no hint, a hint
/// meant for another force field) a class that the host has hinted decides, and else the atom's bonds.
CountedVector<int> geometryClasses(const FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
