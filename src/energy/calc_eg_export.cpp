// The evaluation as a host calls it: flat arrays, indices from 1, and no way to report a failure but the energy.
#include <algorithm>
#include <limits>

#include "energy/calc_eg.h"
#include "energy/crd_map.h"
#include "energy/pcg_hessian.h"

namespace qlmin {
namespace {

/// Bits of the status word.
struct Status {
    enum : int32_t { ClassesChanged = 1, TouchBoundary = 2 };
};

/// Without a finished set-up there is nothing to evaluate.
bool isReady(const FFContext* ctx) {
    return ctx != nullptr && ctx->pairs.pairsSorted && std::ssize(ctx->energy.cartesianGradient) == ctx->nAtoms;
}

int variableCount(const FFContext& ctx) {
    return ctx.variables.crdMap.empty() ? 3 * ctx.nAtoms : ctx.variables.nVariables();
}

/// Evaluates arrays of n doubles. The variables that they lack keep their last values; a null gradient is dropped.
ClassChanges calcThroughCopies(FFContext& ctx, int n, const double* x, double* gradient, uint32_t request) {
    const int count = std::clamp(n, 0, variableCount(ctx));
    CountedVector<Vec3> variables(ctx.nAtoms);
    CountedVector<Vec3> wholeGradient(ctx.nAtoms);
    if (!ctx.variables.crdMap.empty()) gatherVariables(ctx.variables, ctx.variables.fullCoords, variables);
    std::copy_n(x, count, asDoubles(variables).begin());

    const ClassChanges changes = calcEG(ctx, variables, wholeGradient, request);
    if (gradient != nullptr && (request & Request::LevelMask) != Request::Energy) {
        std::copy_n(asDoubles(wholeGradient).begin(), count, gradient);
    }
    return changes;
}

/// Leaves the values alone unless IA and JA are the compressed rows of an n x n matrix.
void fillHostMatrix(FFContext& ctx, int n, double* values, const int32_t* IA, const int32_t* JA) {
    if (values == nullptr || IA == nullptr || JA == nullptr || ctx.hessian.nHessPairs < 0) return;
    const std::span rows(IA, n + 1);
    if (rows.front() != 1 || !std::ranges::is_sorted(rows)) return;
    const std::span columns(JA, rows.back() - 1);
    if (!std::ranges::all_of(columns, [n](int column) { return column >= 1 && column <= n; })) return;
    fillPcgValues(IA, JA, values, ctx);
}

struct HostMatrix {
    double* values;
    const int32_t *IA, *JA;
};

ClassChanges calcForHost(FFContext& ctx, const int32_t* n, const double* x, double* gradient, HostMatrix matrix,
                         uint32_t request) {
    const int expected = variableCount(ctx);
    const int given = n == nullptr || ctx.variables.crdMap.empty() ? expected : *n;
    if (given != expected) mmPrintf("ERROR: Lost too many degrees of freedom. (%d/%d)\n", expected, given);

    // The preconditioner that a host asks for is its own, not the minimizer's.
    const bool fillsMatrix = (request & Request::LevelMask) >= Request::Preconditioner;
    if (fillsMatrix) request = (request & ~Request::LevelMask) | Request::Hessian;

    const ClassChanges changes =
        given == expected && gradient != nullptr
            ? calcEG(ctx, asVectors(x, expected / 3), asVectors(gradient, expected / 3), request)
            : calcThroughCopies(ctx, given, x, gradient, request);
    if (fillsMatrix && given == expected) fillHostMatrix(ctx, expected, matrix.values, matrix.IA, matrix.JA);
    return changes;
}

}  // namespace
}  // namespace qlmin

void calceg_(const int32_t* n, const double* x, double* energies, double* gradient, double* values, const int32_t* IA,
             const int32_t* JA, const int32_t* request, int32_t* status, FFContext* context) {
    using namespace qlmin;
    EnergyComponents components;
    components.fill(std::numeric_limits<double>::quiet_NaN());
    ClassChanges changes;
    if (isReady(context) && x != nullptr && request != nullptr) {
        guardAllocation("Unable to allocate memory in calcEG\n", [&] {
            changes = calcForHost(*context, n, x, gradient, {values, IA, JA}, static_cast<uint32_t>(*request));
            components = context->energy.energyComponents;
        });
    }
    if (energies != nullptr) std::ranges::copy(components, energies);
    if (status != nullptr) {
        *status = (changes.any ? Status::ClassesChanged : 0) | (changes.touchBoundary ? Status::TouchBoundary : 0);
    }
}
