// Builds a molecule's force-field context.
#pragma once

#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

/// Whether the molecule lacks a context that was set up for its present atoms and keywords.
bool needsNewContext(const MmMolecule& molecule);

/// Types the atoms and assigns all terms, falling back to a more general force field where that is allowed.
/// A failure may leave a partly built context behind.
State buildContext(MmMolecule& molecule, int nConstraints);

}  // namespace qlmin
