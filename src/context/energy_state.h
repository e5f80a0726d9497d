// What an evaluation leaves behind. A group of terms that a call skips keeps its energy and its gradient.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

/// Places in `EnergyComponents`.
struct Slot {
    enum : int {
        Total,
        Stretch,
        Bend,
        StretchBend,
        OutOfPlane,
        Torsion,
        Elect14,
        Vdw14,
        ElectTouch,
        VdwTouch,
        ElectNear,
        VdwNear,
        ElectMid,
        VdwMid,
        ElectFar,
        VdwFar,
        Unused,
        Constraints,
        Solvation,
        SoftWall,
        Count,
    };
};

using EnergyComponents = std::array<double, Slot::Count>;

/// The term groups that have a gradient buffer each. The 1-4 pairs go with the torsions.
struct Buffer {
    enum : int { Bonded, Torsion, Touch, Near, Mid, Far, Constraints, Solvation, Count };
};

/// Cartesian and in atom order; the gradient is their sum.
using GradientBuffers = std::array<CountedVector<Vec3>, Buffer::Count>;

struct BondLength {
    double r, inverse;
};

/// One per stretch term, written by the stretch kernels for the kernels after them.
using BondCache = CountedVector<BondLength>;

/// What the far kernel's last sweep found, for an evaluation at the same point.
struct FarSweep {
    CountedVector<Vec3> at;  ///< empty when the sweep had no gradient
    CountedVector<Vec3> gradient;
    double energy = 0;
};

struct EnergyState {
    EnergyComponents energyComponents{};
    GradientBuffers gradientBuffers;
    BondCache bondCache;
    CountedVector<Vec3> cartesianGradient;  ///< scratch on the way to the gradient over the variables
    CountedVector<double> farWork;          ///< scratch of the far kernel
    FarSweep lastFarSweep;

    // The point about which the far class is modelled as a quadratic.
    double farEnergyRef = 0;
    CountedVector<Vec3> farGradientRef;
    CountedVector<Vec3> farCoordsRef;
    CountedVector<Mat3> farBlocksRef;  ///< from the last direct evaluation with second derivatives

    long nEnergyCalls = 0;
    long nGradientCalls = 0;
    long nHessianCalls = 0;

    Vec3 totalGradient(std::size_t atom) const {
        Vec3 sum;
        for (const auto& buffer : gradientBuffers) sum += buffer[atom];
        return sum;
    }
};

}  // namespace qlmin
