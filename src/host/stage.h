// One stage of a run: set-up if needed, one call of the minimizer, and the results back in the molecule.
#pragma once

#include "minimizer/pcg_minimize.h"
#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

/// Whether a stage takes the far pairs' second derivatives exactly, as `FarPairRows`, where they fit, in place of the
/// model that couples groups of atoms through their rigid motions. Once a protein has relaxed, its softest directions
/// curve by so little that the model's error decides them: along the long directions of a kinase's last stage the
/// model gave a quarter to a half of the curvature that finite differences of the gradient measured, and the inner
/// loop ran out along them, cycle after cycle, for the line search to cut back. The rows cost a far sweep at every
/// evaluation with second derivatives, where the model's couplings are formed anew only once an atom has moved 1 Å.
/// Taken from the start of the stepped mode's stages after the first, in place of after 10 cycles of them, they cut
/// the last stages of an Aurora kinase of 4,185 atoms from 27 cycles to 12 and its time by a fifth; over 60 perturbed
/// starts and files of proteins of 582 to 4,427 atoms, the mean fell from 145.9 cycles to 143.9, and the starts that
/// took over 200 from 11 to 7.
enum class FarPairProducts { Modelled, Exact };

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
