// The polynomial that takes the Coulomb energy, with its slope and curvature, to zero between two distances.
#pragma once

#include "context/nonbonded.h"

namespace qlmin {

/// For MMFF94's 1/(r + 0.05).
ChargeSmoothing setChargeSmoothingBuffered(double on, double off, int printLevel);
ChargeSmoothing setChargeSmoothing(double on, double off, int printLevel);

}  // namespace qlmin
