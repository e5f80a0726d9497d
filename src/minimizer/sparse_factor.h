// The sparse factor Uᵀ·D·U of the preconditioner, stored as dense panels (supernodes); see Ng and Peyton, SIAM J. Sci.
// Comput. 14, 1034 (1993). Rows and columns here count 3 x 3 blocks in the order of elimination.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "context/pcg_hessian.h"
#include "support/lanes.h"

namespace qlmin {

/// Lists of items, one per key, in one array.
template <class Item>
struct Buckets {
    CountedVector<std::size_t> start;
    CountedVector<Item> items;

    std::span<const Item> operator[](std::size_t key) const {
        return std::span(items).subspan(start[key], start[key + 1] - start[key]);
    }
};

/// Consecutive rows that share their columns, the first of which are the rows themselves. Each row is three lines of
/// values, padded with zeros to whole cache lines.
struct Panel {
    int firstRow = 0;
    int nRows = 0;
    int nColumns = 0;
    std::size_t firstColumn = 0;  ///< in `SparseFactor::columns`
    std::size_t firstValue = 0;   ///< in `SparseFactor::values`

    std::size_t stride() const { return AlignedValues::roundUp(3 * static_cast<std::size_t>(nColumns)); }
};

/// Columns [begin, end) of an earlier panel are rows of a later one, which it therefore changes.
struct PanelUpdate {
    int source, begin, end;
};

/// A block of the matrix, as it stands in the upper triangle after reordering.
struct UpperBlock {
    int column;
    int place;  ///< in `PcgHessian::blocks`
    bool transpose;
};

/// The pattern of a matrix in an order of elimination.
struct Ordering {
    CountedVector<int> order;  ///< the matrix row of each row
    Buckets<UpperBlock> matrixRows;
};

/// The diagonal block of a row: its part of D, and what stands above the diagonal of U.
struct PivotBlock {
    Vec3 inversePivots;
    double xy = 0, xz = 0, yz = 0;
};

struct SparseFactor {
    /// The inner loop works on this many values at a time, and may run that far beyond the end of an array.
    static constexpr std::size_t chunk = 24;
    /// Keeps a panel in the cache while it is worked on.
    static constexpr int maxPanelRows = 16;

    CountedVector<int> order;  ///< the matrix row of each row
    CountedVector<Panel> panels;
    CountedVector<int> columns;
    Buckets<PanelUpdate> updates;  ///< by the panel that they change
    Buckets<UpperBlock> matrixRows;

    CountedVector<PivotBlock> pivots;
    AlignedValues values;  ///< D·U beyond the diagonal blocks, and zeros before

    // Scratch space.
    CountedVector<int> positions;
    AlignedValues scratch;  ///< three lines of any length, and a chunk more for each
    CountedVector<Vec3> solution;
    std::array<Vec3, 3 * maxPanelRows> multipliers;

    std::span<const int> columnsOf(const Panel& panel) const {
        return std::span(columns).subspan(panel.firstColumn, panel.nColumns);
    }
    /// The first line of a panel's row.
    double* lineOf(const Panel& panel, std::size_t row) {
        return values.data() + panel.firstValue + 3 * row * panel.stride();
    }
};

/// The ordering driver: finds a minimum-degree order, and sorts the matrix's blocks into the upper triangle that it
/// gives.
Ordering ODRV(const PcgHessian& matrix);

/// Lays out the factor. The other two steps allocate nothing.
SparseFactor symbolicFactor(Ordering ordering);

/// Factorises matrix + shift·I + E, where the diagonal E ≥ 0 makes the sum safely positive definite (Gill and Murray,
/// Math. Program. 7, 311 (1974)). The bounds on E come from the matrix alone. Returns the largest element of E.
double modifiedCholeskyFactor(SparseFactor& factor, const PcgHessian& matrix, double shift = 0);

/// Solves (matrix + shift·I + E) · z = b.
void sparseSolve(SparseFactor& factor, std::span<const Vec3> b, std::span<Vec3> z);

}  // namespace qlmin
