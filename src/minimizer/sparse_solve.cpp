// Forward and back substitution, a row of blocks at a time.
#include <algorithm>

#include "minimizer/sparse_factor.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

/// The part of the solution that a panel's columns name, laid out like one of its lines.
std::span<Vec3> gather(SparseFactor& factor, const Panel& panel) {
    double* line = factor.scratch.data();
    // The last cache line is cleared before the copy, so that the padding behind the columns is
    // zero. With 8 values to a line, 3 columns fill 9 of 16 places and 7 stay zero. A leftover
    // infinity or NaN there would spoil the sums even against a zero in the factor.
    std::fill_n(line + panel.stride() - AlignedValues::perCacheLine, AlignedValues::perCacheLine, 0.0);
    const std::span<Vec3> dense = asVectors(line, panel.nColumns);
    std::ranges::transform(factor.columnsOf(panel), dense.begin(), [&](int column) { return factor.solution[column]; });
    return dense;
}

/// The first vector of a row's lines that reaches beyond its diagonal block.
std::size_t firstVector(std::size_t row) { return 3 * (row + 1) / nLanes * nLanes; }

Vec3 overPivots(Vec3 v, const PivotBlock& pivots) {
    return {v.x * pivots.inversePivots.x, v.y * pivots.inversePivots.y, v.z * pivots.inversePivots.z};
}

/// Applies D⁻¹·U⁻ᵀ.
void substituteForwards(SparseFactor& factor, const Panel& panel) {
    const std::span<Vec3> dense = gather(factor, panel);
    double* y = asDoubles(dense).data();
    const std::size_t stride = panel.stride();
    for (int row = 0; row < panel.nRows; ++row) {
        const PivotBlock& pivots = factor.pivots[panel.firstRow + row];
        // By now the earlier rows of this panel and all earlier panels have taken their share from
        // this entry.
        Vec3 own = dense[row];
        own.y -= pivots.xy * own.x;
        own.z -= pivots.xz * own.x + pivots.yz * own.y;
        // The scaling comes last, because the two lines above need the values before D is divided
        // out. The factor's lines hold D·U, so the scaled values are the right multipliers for
        // them.
        own = overPivots(own, pivots);
        factor.solution[panel.firstRow + row] = own;

        const double* line = factor.lineOf(panel, row);
        // The first vector may start inside the diagonal block: with 4 lanes, row 0 starts at
        // value 0 though its block ends at 2. The zeros stored there leave those entries
        // unchanged.
        for (std::size_t k = firstVector(row); k < stride; k += nLanes) {
            *lanesAt(y + k) = *lanesAt(y + k) - own.x * *lanesAt(line + k) - own.y * *lanesAt(line + stride + k) -
                              own.z * *lanesAt(line + 2 * stride + k);
        }
    }
    const std::span<const int> columns = factor.columnsOf(panel);
    // The rows' own results are already stored; the other columns belong to later panels, which
    // must see what was subtracted here.
    for (int k = panel.nRows; k < panel.nColumns; ++k) factor.solution[columns[k]] = dense[k];
}

/// Applies U⁻¹.
void substituteBackwards(SparseFactor& factor, const Panel& panel) {
    const std::span<Vec3> dense = gather(factor, panel);
    const double* known = asDoubles(dense).data();
    const std::size_t stride = panel.stride();
    // Each row needs the final values of the rows below it, so the last goes first. Columns beyond
    // the panel are final already, as later panels have been done.
    for (int row = panel.nRows - 1; row >= 0; --row) {
        const double* line = factor.lineOf(panel, row);
        Lanes x{}, y{}, z{};
        // From the right, so that the values which the previous row has just stored are needed last.
        for (std::size_t k = stride; k > firstVector(row);) {
            k -= nLanes;
            x += *lanesAt(line + k) * *lanesAt(known + k);
            y += *lanesAt(line + stride + k) * *lanesAt(known + k);
            z += *lanesAt(line + 2 * stride + k) * *lanesAt(known + k);
        }
        const PivotBlock& pivots = factor.pivots[panel.firstRow + row];
        // The sums come from D·U and are divided by D here to give the product with U alone.
        Vec3 own = dense[row] - overPivots({sumOf(x), sumOf(y), sumOf(z)}, pivots);
        own.y -= pivots.yz * own.z;
        own.x -= pivots.xy * own.y + pivots.xz * own.z;
        // The rows above read the result from the dense line, and earlier panels read it from the
        // solution.
        dense[row] = factor.solution[panel.firstRow + row] = own;
    }
}

}  // namespace

// Works in the factor's own scratch space, so one factor can serve only one solve at a time. All
// of `b` is copied before `z` is written, so the two may be the same array.
QLMIN_VECTORISED void sparseSolve(SparseFactor& factor, std::span<const Vec3> b, std::span<Vec3> z) {
    for (std::size_t row = 0; row < factor.order.size(); ++row) factor.solution[row] = b[factor.order[row]];
    for (const Panel& panel : factor.panels) substituteForwards(factor, panel);
    for (std::size_t index = factor.panels.size(); index-- > 0;) substituteBackwards(factor, factor.panels[index]);
    for (std::size_t row = 0; row < factor.order.size(); ++row) z[factor.order[row]] = factor.solution[row];
}

}  // namespace qlmin
