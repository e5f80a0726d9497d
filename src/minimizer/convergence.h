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

/// Two groups of tests earn credit, so the energy and the geometry can converge at a kink of the surface, such as a
/// cut-off, while the gradient there stays large. Runs that converged over drug-like molecules, peptides and molecules
/// of 76 to 250 atoms ended each stage with their largest atom gradient at most 2.3 times its tolerance; one that comes
/// to rest further above it has stalled.
constexpr double stalledGradientFactor = 10;
/// At rest, the energy falls by less than this share of what the energy test allows. A first stage's tests are loose,
/// and a strained cluster of waters earned its credit there while its energy still fell by 2 to 7 kcal/mol a cycle;
/// at a kink it falls by nothing.
constexpr double restingEnergyShare = 1e-3;
/// Nor does it fall by more than this share of itself. TOLE grows with the atoms by default, and a first stage loosens
/// it ten thousand times, so the share above let a protein of 4,334 atoms fall by up to 12 kcal/mol a cycle at rest:
/// after 13 cycles its first stage was judged to have stalled while its energy still fell by 10 kcal/mol a cycle. A
/// box of 27 waters at a kink came to rest at 1.6e-6 of its energy a cycle.
constexpr double restingEnergyChange = 1e-5;
/// Under FARMPM minima are good to a gradient of about this, in kcal/mol/Å, whatever the tolerance: the expansion only
/// approximates the far pairs' forces. Its force on an atom was off the direct sum's by up to 0.46 to 0.55 at the
/// minima of 216 waters from four starts (0.10 to 0.12 RMS), and by up to 0.75 where an optimisation of a protein of
/// 2,489 atoms ended.
constexpr double multipoleGradientResolution = 1.0;

/// The tests of the last cycle, and the credit that the cycles have earned with them.
struct Convergence {
    bool energyGroup = false, gradientGroup = false;
    bool maxGradient = false, rmsGradient = false, maxDistance = false, rmsDistance = false;
    bool gradientFarAbove = false;  ///< the largest atom gradient, above where a stall begins
    bool energyAtRest = false;      ///< the last cycle's drop, far below what the energy test allows
    bool belowResolution = false;   ///< the largest atom gradient, below what the evaluation resolves
    int credit = 0;

    /// A stall begins at `stalledGradientFactor` times TOLG, or at the gradient's resolution if that is higher.
    void test(const Cycle& cycle, Tolerances tolerances, double gradientResolution = 0);
    bool reached() const { return credit > 3 && !gradientFarAbove; }
    bool stalled() const { return credit > 3 && gradientFarAbove && energyAtRest; }
};

}  // namespace qlmin
