// Orders the preconditioner so that its factor stays sparse; see George and Liu, SIAM Review 31, 1 (1989).
#pragma once

#include "context/pcg_hessian.h"

namespace qlmin {

/// The block rows in the order of their elimination, by minimum degree with mass elimination.
CountedVector<int> minDegreeOrder(const PcgHessian& matrix);

}  // namespace qlmin
