/*
 * Allocates the room for all pairs once, and supplies the two vector loops that apply is built on.
 */
#include "minimizer/curvature_pairs.h"

#include <algorithm>

#include "platform/vectorise.h"

namespace qlmin {

// The size of products_ is read from directions_, which must therefore stay declared before it.
CurvaturePairs::CurvaturePairs(std::size_t nVariableAtoms, int capacity)
    : n_(nVariableAtoms),
      capacity_(capacity),
      directions_(capacity * nVariableAtoms),
      products_(directions_.size()),
      scratch_(nVariableAtoms),
      inverseCurvatures_(capacity),
      weights_(capacity) {}

QLMIN_VECTORISED double vectorDot(std::span<const Vec3> a, std::span<const Vec3> b) {
    const std::span<const double> u = asConstDoubles(a), v = asConstDoubles(b);
    // The reduction lets the terms be added in another order, so the last digits may vary with the
    // vector width.
    double sum = 0;
#pragma omp simd reduction(+ : sum)
    for (std::size_t k = 0; k < u.size(); ++k) sum += u[k] * v[k];
    return sum;
}

void CurvaturePairs::axpy(double factor, std::span<const Vec3> x, std::span<Vec3> y) {
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += factor * x[i];
}

}  // namespace qlmin
