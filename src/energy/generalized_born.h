// The polarization of water by the charges of the solvation rows (Still et al., J. Am. Chem. Soc. 112, 6127, 1990).
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// The radius of the lone sphere whose charge would polarize the solvent as much as that of `atom` does among the
/// others; infinite when no shell about it meets the solvent.
double calcBornRadius(std::span<const Sphere> spheres, int atom, ExposedAreaScratch& scratch);

/// Leaves the Born radii of the charged atoms in their rows.
double polarizationEnergy(FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
