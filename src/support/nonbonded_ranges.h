// The rules that the distance ranges of the non-bonded terms must keep.
#pragma once

#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

inline constexpr double fractionPerPercent = 0.01;
/// Charge smoothing that would begin this far out, in Å, is off.
inline constexpr double noChargeCutoff = 2e32;

/// Copies the ranges out of the settings, whose buffer is a fraction, as far as the first rule that they break.
State deriveRanges(const KeySettings& settings, NonbondedRanges& ranges);

}  // namespace qlmin
