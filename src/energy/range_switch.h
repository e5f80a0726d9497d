// The smooth steps by which the SM5 models tell from a distance whether two atoms are bonded.
#pragma once

#include <cmath>

#include "energy/evaluation.h"

namespace qlmin {

/// exp(-dR / (dR + Rhat - r)), which is 1/e at `Rhat` and fades to 0 at Rhat + dR, where it stays.
inline Curve rangeSwitch(double r, double dR, double Rhat) {
    const double gap = dR + Rhat - r;
    if (!(gap > 0)) return {};
    const double T = std::exp(-dR / gap);
    const double rate = dR / square(gap);
    return {T, -rate * T, rate * T * (rate - 2 / gap)};
}

/// exp(-0.4 / T), with the formula of `rangeSwitch` continued past Rhat + dR. It fades to 0 just short of that distance
/// and starts again from 1 just beyond it.
inline Curve nestedSwitch(double r, double dR, double Rhat) {
    // Beyond this exponent the value is 0 to the last bit, and soon 1/T overflows.
    constexpr double largestExponent = 8;
    const double gap = dR + Rhat - r;
    if (gap == 0 || dR / gap > largestExponent) return {};
    const double depth = 0.4 * std::exp(dR / gap);
    const double rate = dR / square(gap);
    const double value = std::exp(-depth);
    const double slope = -value * depth * rate;
    return {value, slope, slope * (rate * (1 - depth) + 2 / gap)};
}

}  // namespace qlmin
