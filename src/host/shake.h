// Holds distances fixed during dynamics; see Ryckaert, Ciccotti and Berendsen, J. Comput. Phys. 23, 327 (1977), and for
// the velocities Andersen, J. Comput. Phys. 52, 24 (1983). A failure to converge ends the process with status 1.
#pragma once

#include <span>

#include "qlmin.h"
#include "support/vec3.h"

namespace qlmin {

/// Fills the molecule's `shakePairs` and `shakeDistances` from its distance constraints.
void listShakePairs(MmMolecule& molecule);
/// The pairs that are listed, up to `nShake`.
int countShakePairs(const MmMolecule& molecule);

void shakePositions(const MmMolecule& molecule, std::span<Vec3> velocities, std::span<const double> inverseMasses);
void shakeVelocities(const MmMolecule& molecule, std::span<Vec3> velocities, std::span<const double> inverseMasses);

}  // namespace qlmin
