// The dense Cartesian Hessian that a host needs for vibrational frequencies.
#pragma once

#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

/// After the stages of a FREQ or FREQ_APPROX run: fills the molecule's `hessian`.
State computeFrequencies(MmMolecule& molecule);

}  // namespace qlmin
