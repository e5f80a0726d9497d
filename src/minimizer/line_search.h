// Finds a step along a direction that lowers the energy enough and leaves a small slope.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Why a search ended. All but the first two are failures, whose values appear in the cycle table.
enum class SearchEnd {
    NoGradient = 0,
    Accepted = 1,
    IntervalTooNarrow = 2,
    OutOfEvaluations = 3,
    AtSmallestStep = 4,
    AtLargestStep = 5,
    NoProgress = 6,
};

struct LineSearchResult {
    SearchEnd end = SearchEnd::NoGradient;
    /// For the cycle table: 1 to 6 the last interpolation, 7 and 8 a first trial beyond or short of the minimum, 10
    /// more along the plain gradient; a failure is negative, and 10 less without a move.
    int code = 7;
    double step = 0;
    int evaluations = 0;

    bool failed() const { return end != SearchEnd::Accepted && end != SearchEnd::NoGradient; }
    bool stuck() const { return failed() && step == 0; }
};

/// A variable vector with its gradient and energy.
struct SearchPoint {
    std::span<Vec3> x, g;
    double& energy;
};

struct LineSearchSettings {
    double ftol;  ///< the share of the decrease promised by the slope that must be reached
    double largestStep;
    /// Evaluates the first trial with second derivatives: if it is accepted, the next Newton step finds them ready.
    bool expectsUnitStep = false;
};

/// Moves `point` along p, starting with a unit step; a p that leads uphill is repaired first. `base` is scratch space
/// of the size of x. The context is left evaluated at the new point.
LineSearchResult lineSearch(FFContext& ctx, SearchPoint point, std::span<Vec3> p, std::span<Vec3> base,
                            LineSearchSettings settings);

}  // namespace qlmin
