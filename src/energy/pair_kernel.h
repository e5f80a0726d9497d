// The electrostatic and van der Waals energy of a list of atom pairs, under any of the force fields.
#pragma once

#include <cstdint>
#include <span>

#include "context/ff_context.h"
#include "energy/evaluation.h"
#include "energy/hessian_pattern.h"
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
struct PairSink {
    PairStorage storage = PairStorage::DiagonalOnly;
    PairTiles* tiles = nullptr;  ///< for `PairStorage::Tiles`
    std::size_t firstPlace = 0;  ///< among the tiles' places, that of the first of the keys' pairs
    bool rowAtomOnly = false;    ///< only the atom in whose row the key stands, instead of both
};

/// Runs the kernel of the model's force field: `calcNonbondedMMFF`, `calcNonbondedLJ` or `calcVdwLJ`.
/// Each key is column + atom count · row. Unless only diagonal blocks are kept, they are those of a `PairList`.
PairEnergy calcNonbondedPairs(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                              const Evaluation& at);

}  // namespace qlmin
