// The minimizer's preconditioner: the short-range second derivatives over the variables.
#pragma once

#include "support/allocation.h"

namespace qlmin {

/// A symmetric matrix in compressed rows, counted from 0, each off-diagonal pair stored once in either triangle.
struct PcgHessian {
    CountedVector<int> IA;
    CountedVector<int> JA;
    CountedVector<double> values;
    int pcgNzMax = 0;         ///< the pattern is truncated beyond this
    double pcgDiagShift = 0;  ///< the largest diagonal value of the last fill
};

}  // namespace qlmin
