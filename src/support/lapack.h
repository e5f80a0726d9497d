// The LAPACK and BLAS routines that the library calls.
#pragma once

#include <span>

#include "support/vec3.h"

namespace qlmin {

/// DGESV: replaces every right-hand side b by the solution of matrix · x = b. False when the matrix is singular.
bool solveLinear(const Mat3& matrix, std::span<Vec3> rightHandSides);
/// DGEMM: matrix = matrix · factor, both row-major.
void multiplyInPlace(std::span<double, 9> matrix, std::span<const double, 9> factor);
/// DDOT.
double blasDot(std::span<const Vec3> a, std::span<const Vec3> b);
/// DCOPY.
void blasCopy(std::span<const Vec3> source, std::span<Vec3> destination);

}  // namespace qlmin
