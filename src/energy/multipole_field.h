// The pairs of atoms whose cells are not adjacent, by a tree of multipole expansions.
#pragma once

#include "context/ff_context.h"
#include "energy/evaluation.h"
#include "energy/pair_kernel.h"

namespace qlmin {

struct MultipoleEnergy {
    PairEnergy direct;      ///< of cells too close for an expansion
    double translated = 0;  ///< electrostatic
};

/// `shortRange` is the model of the listed pairs. The translated part has no second derivatives.
MultipoleEnergy calcMultipoleField(FFContext& ctx, const PairModel& shortRange, const Evaluation& direct,
                                   const Evaluation& translated);

}  // namespace qlmin
