// A square matrix of 3 x 3 blocks, stored the way the host reads it: row by row.
#pragma once

#include <cstddef>

#include "support/vec3.h"

namespace qlmin {

struct DenseHessian {
    double* values;
    int nAtoms;

    int size() const { return 3 * nAtoms; }
    std::size_t nValues() const { return static_cast<std::size_t>(size()) * size(); }
    double& operator()(int row, int column) const { return values[static_cast<std::size_t>(row) * size() + column]; }

    /// One row, with an entry per atom.
    std::span<Vec3> row(int index) const { return asVectors(&(*this)(index, 0), nAtoms); }
    Mat3 block(int a, int b) const { return {row(3 * a)[b], row(3 * a + 1)[b], row(3 * a + 2)[b]}; }
    /// Sets the block of (a, b), and its transpose as that of (b, a).
    void setCoupling(int a, int b, const Mat3& coupling) const {
        const Mat3 mirrored = transposed(coupling);
        for (int axis = 0; axis < 3; ++axis) row(3 * a + axis)[b] = coupling[axis];
        for (int axis = 0; axis < 3; ++axis) row(3 * b + axis)[a] = mirrored[axis];
    }
};

}  // namespace qlmin
