// The inner loop: solves H·p = -g by preconditioned conjugate gradients, only as far as it pays; see Nash and Sofer,
// Oper. Res. Lett. 9, 219 (1990).
#pragma once

#include <span>

#include "context/ff_context.h"
#include "energy/hessian_product.h"
#include "minimizer/curvature_pairs.h"
#include "minimizer/pcg_minimize.h"
#include "minimizer/sparse_factor.h"

namespace qlmin {

/// Why the inner loop ended; the values are printed in the cycle table.
enum class InnerExit { Truncated = 0, NegativeCurvature = 2, IterationLimit = 3, ModelRose = 4, ResidualVanished = 8 };

/// What becomes the direction after negative curvature: the preconditioned gradient when no step was taken yet,
/// else the steps taken with the direction of negative curvature added. The values are printed in the cycle table, as
/// tens of its "M" column.
enum class CurvatureRemedy { AlongIt = 0, SteepestDescent = 1 };

struct DirectionResult {
    InnerExit exit = InnerExit::IterationLimit;
    CurvatureRemedy remedy = CurvatureRemedy::AlongIt;
    int iterations = 0;
    double relativeResidual = 1;
    double modelChange = 0;  ///< the energy change that the quadratic model predicts

    /// The "M" column of the cycle table.
    int code() const;
};

/// What the inner loop keeps from one Newton step to the next.
struct DirectionWork {
    explicit DirectionWork(const FFContext& ctx);

    SparseFactor factor;  ///< laid out for `ctx.pcg` by the caller
    CountedVector<Vec3> residual, preconditioned, conjugate, product;
    ProductWork productWork;
    CurvaturePairs pairs;      ///< of the last loop that took a step, which update the factor's inverse
    CurvaturePairs nextPairs;  ///< of the loop under way
};

/// Writes the direction p at x, from the second derivatives in `ctx`; the spans hold the variables only.
/// `steepestDescent` asks for a single step without the preconditioner.
DirectionResult pcgDirection(const FFContext& ctx, std::span<const Vec3> x, std::span<const Vec3> g, std::span<Vec3> p,
                             bool steepestDescent, InnerDepth depth, DirectionWork& work);

}  // namespace qlmin
