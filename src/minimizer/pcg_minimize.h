// The truncated-Newton minimizer; see Schlick and Fogelson, ACM Trans. Math. Softw. 18, 46 (1992).
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

struct Tolerances {
    double tolE, tolG, tolB;
};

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
                            Tolerances tolerances, int cycleLimit);

}  // namespace qlmin
