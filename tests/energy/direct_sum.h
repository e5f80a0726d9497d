// The non-bonded energy written out pair by pair, as the truth that the kernels, classes and expansions must meet.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "common/fixtures.h"
#include "energy/calc_eg.h"

namespace qlmin::test {

using Points = std::vector<Vec3>;

inline Points pointsOf(const TestMolecule& molecule) {
    return {molecule.coordinates().begin(), molecule.coordinates().end()};
}

// The points come in by value, so the caller's own list stays as it was. Each coordinate moves
// independently by up to the amplitude, and a given seed repeats the same displacements.
inline Points shaken(Points points, double amplitude, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(-amplitude, amplitude);
    for (Vec3& point : points) point += {offset(random), offset(random), offset(random)};
    return points;
}

inline double nonbondedEnergy(const FFContext& ctx) {
    double sum = 0;
    // This relies on the non-bonded slots being numbered without gaps from Elect14 to VdwFar.
    for (int slot = Slot::Elect14; slot <= Slot::VdwFar; ++slot) sum += ctx.energy.energyComponents[slot];
    return sum;
}

inline Points gradientOf(const FFContext& ctx) {
    Points gradient;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) gradient.push_back(ctx.energy.totalGradient(atom));
    return gradient;
}

// The mean is over points, not coordinates: one point of four displaced by 2 gives sqrt(4 / 4) =
// 1. Both lists must be equally long, and an empty pair would give 0 / 0.
inline double rmsDifference(const Points& a, const Points& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += squaredLength(a[k] - b[k]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

inline double referenceVdw(const FFContext& ctx, int i, int j, double r) {
    const auto [rStar, eps, tail] = ctx.nonbonded.vdwOfAtoms(i, j);
    const double u = ctx.nonbondedRanges.vdw2 - r;
    if (u <= 0) return 0;
    // Every term holds u cubed, so the tail reaches zero at vdw2 together with its slope and
    // curvature.
    if (r > ctx.nonbondedRanges.vdw) return -tail.c0 * u * u * u * (1 + tail.c1 * u * (1 + tail.c2 * u));
    if (ctx.forceField() != ForceField::Mmff94) return eps * (std::pow(rStar / r, 12) - 2 * std::pow(rStar / r, 6));
    // Like the 12-6 form above, this is -eps at r = rStar, where both fractions become 1.
    return eps * std::pow(1.07 * rStar / (r + 0.07 * rStar), 7) * (1.12 / (std::pow(r / rStar, 7) + 0.12) - 2);
}

inline double referenceCoulomb(const FFContext& ctx, int i, int j, double r) {
    if (ctx.nonbonded.charges.empty() || r > ctx.nonbondedRanges.farElect2) return 0;
    const bool mmff = ctx.forceField() == ForceField::Mmff94;
    const auto [A, B, C] = ctx.chargeSmoothing;
    // Up to farElect x is 0 and only the constant C is taken off; beyond it the cubic sets in
    // without a jump in slope or curvature.
    const double x = std::max(0.0, r - ctx.nonbondedRanges.farElect);
    const double scale = mmff && hasPair(ctx.pairs.pairs14, i, j) ? 0.75 : 1;
    return scale * 332.0716 * ctx.nonbonded.charges[i] * ctx.nonbonded.charges[j] *
           (1 / (r + (mmff ? 0.05 : 0)) - C + A * x * x * x * (1 + B * x));
}

inline double directSum(const FFContext& ctx, const Points& xyz) {
    double sum = 0;
    for (int i = 0; i < ctx.nAtoms; ++i) {
        for (int j = i + 1; j < ctx.nAtoms; ++j) {
            // A pair in both lists still counts, so only exclusions that are not 1-4 pairs are
            // dropped.
            if (hasPair(ctx.pairs.excludedPairs, i, j) && !hasPair(ctx.pairs.pairs14, i, j)) continue;
            if (ctx.unconstrained && ctx.inOneGroup(i, j)) continue;
            Vec3 d = xyz[i] - xyz[j];
            for (int axis = 0; axis < 3 && boundaryOf(ctx.keyFlags2) == Boundary::PeriodicBox; ++axis) {
                // Takes the nearest image: with a box of 12, a separation of 7 becomes -5. An axis
                // whose box is 0 stays open.
                if (const double box = ctx.molecule->boxSize[axis]; box > 0) d[axis] = std::remainder(d[axis], box);
            }
            sum += referenceVdw(ctx, i, j, vecLength(d)) + referenceCoulomb(ctx, i, j, vecLength(d));
        }
    }
    return sum;
}

}  // namespace qlmin::test
