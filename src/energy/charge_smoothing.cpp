#include "energy/charge_smoothing.h"

#include <cmath>

#include "energy/pair_potentials.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// A range that begins out here asks for no smoothing.
constexpr double outOfReach = 1e32;

/// `R` is the Coulomb distance at the cutoff and `D` the width of the range.
ChargeSmoothing fitSmoothing(double D, double R, int printLevel) {
    const double A = (1 + (2.0 / 3) * D / R) / square(D * R);
    const double B = -(1 + 1 / (3 * A * D * R * R * R)) / (2 * D);
    // A range without width leaves only the shift.
    if (!std::isfinite(A * B)) return {.C = R > 0 ? 1 / R : 0};
    if (printLevel >= 4 && A > 1 / (R * R * R)) {
        mmPrintf("\ns The force constant in the smoothed electrstatic potential\n has an inflexion point.\n\n");
    }
    return {A, B, 1 / R + A * D * D * D * (1 + B * D)};
}

}  // namespace

ChargeSmoothing setChargeSmoothingBuffered(double on, double off, int printLevel) {
    return on > outOfReach ? ChargeSmoothing{} : fitSmoothing(off - on, off + coulombBuffer, printLevel);
}

ChargeSmoothing setChargeSmoothing(double on, double off, int printLevel) {
    return on >= outOfReach ? ChargeSmoothing{} : fitSmoothing(off - on, off, printLevel);
}

}  // namespace qlmin
