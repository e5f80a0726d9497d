// The electrostatic and van der Waals energy of a list of atom pairs, under any of the force fields.
#pragma once

#include <cstdint>
#include <span>

#include "context/ff_context.h"
#include "energy/evaluation.h"
#include "energy/pair_potentials.h"
#include "energy/periodic_box.h"

namespace qlmin {

struct PairEnergy {
    double electrostatic = 0, vdw = 0;

    PairEnergy& operator+=(PairEnergy other) {
        electrostatic += other.electrostatic;
        vdw += other.vdw;
        return *this;
    }
};

/// How two atoms interact.
struct PairModel {
    ForceField field;  ///< whose kernel applies
    const NonbondedParameters& parameters;
    std::span<const double> charges;  ///< empty for no electrostatics
    double chargeScale = 1;
    SmoothedCoulomb coulomb;
    double vdwOn, vdwOff;  ///< the switching range
    double distanceOffset = leastDistance;
    PeriodicBox box;
};

PairModel pairModelOf(const FFContext& ctx, ForceField field);

/// Who receives a pair's derivatives.
enum class PairSink {
    Pattern,         ///< both atoms, and their block of the sparse Hessian
    DiagonalBlocks,  ///< both atoms; second derivatives go to `nbDiagBlocks`
    RowAtom,         ///< likewise, but only the atom in whose row the key stands
};

/// Runs the kernel of the model's force field: `calcNonbondedMMFF`, `calcNonbondedLJ` or `calcVdwLJ`.
/// Each key is column + atom count · row. For `PairSink::Pattern` they are those of a `PairList`, in its order.
PairEnergy calcNonbondedPairs(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                              const Evaluation& at);

}  // namespace qlmin
