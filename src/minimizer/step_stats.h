// Measures of a step: the size of a vector over the atoms, and the change of the internal coordinates.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Of the lengths of the atoms' vectors; all 0 without atoms.
struct VectorStats {
    double norm = 0, maxAtom = 0, rms = 0;
};

VectorStats gradientStats(std::span<const Vec3> vectors);

struct ChangeStats {
    double max = 0, rms = 0;
};

struct GeometryChange {
    ChangeStats distance;  ///< Å
    ChangeStats angle;     ///< degrees
    ChangeStats torsion;   ///< degrees
};

/// Records the geometry of the last evaluation and compares it with the record before; all 0 when there is none. The
/// touching pairs are compared by their place in the list, so record afresh whenever that list changes.
GeometryChange geometryChangeStats(FFContext& ctx);

}  // namespace qlmin
