// How the host follows a run, and how it stops one.
#pragma once

#include <span>

#include "qlmin.h"
#include "support/vec3.h"

namespace qlmin {

struct Progress {
    double energy = 0;
    double gradNorm = 0;
    int iteration = 0;
};

/// Pauses, then updates the molecule's progress words and its live coordinates. `xyz` is in atom order.
void publishProgress(MmMolecule& molecule, std::span<const Vec3> xyz, Progress progress);
/// The same, followed by the host's progress callback.
void reportProgress(MmMolecule& molecule, std::span<const Vec3> xyz, Progress progress);

bool isStopRequested();

/// Warns when the molecule's run method is none that the library knows.
void destroy_shared(const MmMolecule& molecule);

}  // namespace qlmin
