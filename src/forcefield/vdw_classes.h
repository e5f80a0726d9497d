// What the force fields share in building their van der Waals tables: the classes and the switching fit.
#pragma once

#include <optional>
#include <span>

#include "context/nonbonded.h"
#include "energy/evaluation.h"

namespace qlmin {

/// Gives atoms with equal keys one class, numbered as they first appear, and makes room for the class pairs.
/// Returns the key of each class.
CountedVector<int> assignVdwClasses(NonbondedParameters& parameters, std::span<const int> keyOfAtom);

void setVdwPair(NonbondedParameters& parameters, int classA, int classB, const VdwPair& pair);

/// Which root of a quadratic lies inside the switching range.
enum class Root { None, Plus, Minus };

struct SwitchFit {
    VdwSwitchCoeffs coeffs;
    bool degenerate = false;  ///< the coefficients are 0
    Root energyExtremum = Root::None;
    Root slopeExtremum = Root::None;

    bool turns() const { return energyExtremum != Root::None || slopeExtremum != Root::None; }
};

/// The linear system of the fit. It depends on the range alone, so it is solved once for all pairs.
struct SwitchRange {
    double width = 0;
    std::optional<Mat3> inverse;
};

SwitchRange switchRange(double rOn, double rOff);

/// The quintic that continues the energy from the start of the range and vanishes to second order at its end.
SwitchFit fitSwitchPolynomial(const SwitchRange& range, Curve atStart);

/// The closing note after a fit that turned.
void warnOfInaccurateSwitching();

}  // namespace qlmin
