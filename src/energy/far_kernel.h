// The electrostatics of the pairs that are in no list.
#pragma once

#include "context/ff_context.h"
#include "energy/evaluation.h"

namespace qlmin {

/// The Coulomb energy of the far class, buffered under MMFF94. Second derivatives are added to `farDiagBlocks`; when
/// only products are wanted, from where they were last formed while no atom has moved far since. Then, `unmoved` says
/// that the atoms are where the last evaluation had them, and its energy and gradient serve again.
double calcFarElectrostatics(FFContext& ctx, const Evaluation& at, bool unmoved = false);

}  // namespace qlmin
