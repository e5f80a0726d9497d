// The truncated-Newton minimizer; see Schlick and Fogelson, ACM Trans. Math. Softw. 18, 46 (1992).
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

struct Tolerances {
    double tolE, tolG, tolB;
};

/// How many steps the inner loop may take for one Newton step: floor(sqrt(n / 2)) + 10, or twice that; and, when deep
/// and not under multipoles, how closely it must solve the Newton system before the gains of its steps may end it.
/// Once a start has been walked down into its basin, the model is good and a protein's soft directions are what
/// remain: cut off at the shorter limit, the last stage of a kinase of 2,379 atoms ended every inner loop at it with
/// its residual hardly lowered, and crawled. On strained starts the first stage did as well or better at the shorter
/// limit.
enum class InnerDepth { Standard, Deep };

/// The furthest in Å that a line search moves any atom: a direction is cut to move none by more than 1 Å at unit step,
/// and the search goes no further than 1.5 times that.
constexpr double searchReach = 1.5;

enum class MinimizerStatus {
    Converged = 0,  ///< also a single point
    Stopped = 1,
    NotFinite = -1,
    LineSearchFailed = -5,
    CycleLimit = -6,
    OutOfMemory = 12,
};

/// Minimises over the variables of `ctx`. `x` and `g` have an entry for every atom; however the call ends, they and
/// `energy` belong to the last accepted point. `iteration` goes on counting from earlier stages. Throws nothing.
MinimizerStatus pcgMinimize(FFContext& ctx, std::span<Vec3> x, std::span<Vec3> g, double& energy, int& iteration,
                            Tolerances tolerances, int cycleLimit, InnerDepth depth = InnerDepth::Standard);

}  // namespace qlmin
