// CHECK_HESS: compares the analytic derivatives with central differences, and reports where they differ.
#pragma once

#include "context/ff_context.h"
#include "host/dense_hessian.h"
#include "support/spread.h"

namespace qlmin {

/// Energy and gradient over the variables at one point.
struct Sample {
    double energy = 0;
    CountedVector<Vec3> gradient;
};

struct DerivativeCheck {
    const Sample& centre;
    double step;
    Spread gradientError, uncertainty, diagonal, offDiagonal;
};

void announceCheck(const FFContext& ctx, const DerivativeCheck& check);
/// Takes in the samples on either side of one variable.
void checkVariable(const FFContext& ctx, DerivativeCheck& check, int variable, const Sample& plus, const Sample& minus);
/// Compares the blocks of `ctx.hessian` with the numerical ones, and prints the summary.
void concludeCheck(const FFContext& ctx, const DerivativeCheck& check, DenseHessian numerical);

}  // namespace qlmin
