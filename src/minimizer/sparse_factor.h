// The sparse factor Uᵀ·D·U of the preconditioner, stored as dense panels (supernodes); see Ng and Peyton, SIAM J. Sci.
// Comput. 14, 1034 (1993). Rows and columns here count 3 x 3 blocks in the order of elimination.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "context/pcg_hessian.h"

namespace qlmin {

/// Consecutive rows that share their columns, the first of which are the rows themselves. Each row is three lines of
/// values, `stride` apart.
struct Panel {
    int firstRow = 0;
    int nRows = 0;
    int nColumns = 0;
    std::size_t firstColumn = 0;  ///< in `SparseFactor::columns`
    std::size_t firstValue = 0;   ///< in `SparseFactor::values`

    std::size_t stride() const { return 3 * static_cast<std::size_t>(nColumns); }
};

/// Columns [begin, end) of an earlier panel are rows of a later one, which it therefore changes.
struct PanelUpdate {
    int source, begin, end;
};

/// Where a block of the matrix starts in the factor.
struct BlockPlace {
    std::size_t value;
    int stride;
    bool transpose;
};

struct SparseFactor {
    /// The inner loops work on this many values at a time, and may run that far beyond the end of an array.
    static constexpr std::size_t chunk = 16;
    /// Keeps a panel in the cache while it is worked on.
    static constexpr int maxPanelRows = 16;

    CountedVector<int> order;  ///< the matrix row of each row
    CountedVector<Panel> panels;
    CountedVector<int> columns;
    CountedVector<std::size_t> firstUpdate;  ///< per panel, and one more
    CountedVector<PanelUpdate> updates;
    CountedVector<BlockPlace> places;  ///< per block of the matrix

    CountedVector<double> values;  ///< D·U
    CountedVector<double> inversePivots;

    // Scratch space.
    CountedVector<int> positions;
    CountedVector<double> lines;
    CountedVector<Vec3> solution;
    std::array<Vec3, 3 * maxPanelRows> multipliers;

    std::span<const int> columnsOf(const Panel& panel) const {
        return std::span(columns).subspan(panel.firstColumn, panel.nColumns);
    }
};

/// Lays out the factor of the matrix's pattern for this order of elimination. The other two steps allocate nothing.
SparseFactor symbolicFactor(const PcgHessian& matrix, CountedVector<int> order);

/// Factorises matrix + E, where the diagonal E ≥ 0 makes the sum safely positive definite (Gill and Murray, Math.
/// Program. 7, 311 (1974)). Returns whether E differs from 0.
bool modifiedCholeskyFactor(SparseFactor& factor, const PcgHessian& matrix);

/// Solves (matrix + E) · z = b.
void sparseSolve(SparseFactor& factor, std::span<const Vec3> b, std::span<Vec3> z);

}  // namespace qlmin
