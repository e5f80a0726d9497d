// One stage of a run: set-up if needed, one call of the minimizer, and the results back in the molecule.
#pragma once

#include "minimizer/pcg_minimize.h"
#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

inline constexpr const char* noMemoryForGradient = "Unable to allocate gradient memory for ForceField Calc.\n";

struct Stage {
    int index = 0;
    int nConstraints = 0;  ///< how many of the molecule's constraints are in force
    int cycleLimit = 0;
    int extraCycles = 0;  ///< granted when the limit is already used up
    InnerDepth innerDepth = InnerDepth::Standard;
    bool valencePreconditioner = false;  ///< the preconditioner takes the valence terms' pairs alone, at any level
    FarPairProducts farProducts = FarPairProducts::Modelled;
};

/// Updates the molecule's coordinates, `cyclesUsed`, `finalEnergy` and `finalGradNorm`. After a failed set-up the
/// molecule has no context. Throws nothing.
State runMinimizeStage(MmMolecule& molecule, const Stage& stage);

}  // namespace qlmin
