// The minimizer's preconditioner: the short-range second derivatives over the variables.
#pragma once

#include <cstddef>

#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

/// A symmetric matrix of 3 x 3 blocks in compressed rows, one row per variable atom. A row opens with its diagonal
/// block; every other block is stored once, in either triangle.
struct PcgHessian {
    CountedVector<int> rowStart;  ///< one more than there are rows; empty until a pattern has been built
    CountedVector<int> columns;
    CountedVector<Mat3> blocks;
    double pcgDiagShift = 0;  ///< the largest diagonal value of the last fill
    /// Per atom, what turns the shares of the pairs that the pattern leaves out into their positive parts.
    CountedVector<Mat3> shareCorrections;

    int nRows() const { return rowStart.empty() ? 0 : static_cast<int>(rowStart.size()) - 1; }
    /// The numbers that define the matrix: a diagonal block has six.
    std::size_t nElements() const { return 9 * columns.size() - 3 * static_cast<std::size_t>(nRows()); }
};

/// Calls visit(row, column, value) for each of those numbers, row by row; rows and columns count single variables.
template <class Visit>
void forEachPcgElement(const PcgHessian& matrix, Visit&& visit) {
    for (int row = 0; row < 3 * matrix.nRows(); ++row) {
        const int first = matrix.rowStart[row / 3];
        for (int place = first; place < matrix.rowStart[row / 3 + 1]; ++place) {
            for (int axis = place == first ? row % 3 : 0; axis < 3; ++axis) {
                visit(row, 3 * matrix.columns[place] + axis, matrix.blocks[place][row % 3][axis]);
            }
        }
    }
}

}  // namespace qlmin
