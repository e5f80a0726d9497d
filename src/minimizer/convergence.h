// When a minimisation has converged: tests of the energy, the gradient and the geometry, which must hold for a while.
#pragma once

#include "minimizer/line_search.h"
#include "minimizer/pcg_direction.h"
#include "minimizer/pcg_minimize.h"
#include "minimizer/step_stats.h"

namespace qlmin {

/// What one Newton iteration did, and where it arrived.
struct Cycle {
    int iteration = 0;
    double energy = 0;
    double energyDrop = 0;
    VectorStats gradient;
    double rmsCoordinate = 0;  ///< per component
    double rmsGradient = 0;    ///< per component
    double largestMove = 0;    ///< of an atom, Å
    double stepSize = 0;       ///< the step times |p|²
    GeometryChange change;
    DirectionResult direction;
    LineSearchResult search;
    bool newPreconditioner = false;
};

/// A value passes when it is below its threshold.
struct Criterion {
    double value, threshold;

    bool passed() const { return value < threshold; }
};

/// The thresholds of the first three are relative.
struct Criteria {
    Criterion energyDrop, stepSize, rmsComponent, maxGradient, rmsGradient, maxDistance, rmsDistance;
};

Criteria criteriaOf(const Cycle& cycle, Tolerances tolerances);

/// The tests of the last cycle, and the credit that the cycles have earned with them.
struct Convergence {
    bool energyGroup = false, gradientGroup = false;
    bool maxGradient = false, rmsGradient = false, maxDistance = false, rmsDistance = false;
    int credit = 0;

    void test(const Cycle& cycle, Tolerances tolerances);
    bool reached() const { return credit > 3; }
};

}  // namespace qlmin
