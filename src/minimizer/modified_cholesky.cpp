// The numbers of the factor. Each panel takes what the earlier ones owe it, and then eliminates its own rows.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "minimizer/sparse_factor.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

constexpr std::size_t chunk = SparseFactor::chunk;

/// Magnitudes compare like their bit patterns, and a maximum of integers vectorises.
double largestMagnitude(const double* values, std::size_t count) {
    int64_t largest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        largest = std::max(largest, std::bit_cast<int64_t>(values[k]) & std::numeric_limits<int64_t>::max());
    }
    return std::bit_cast<double>(largest);
}

/// `count` is a multiple of the vector length.
void subtractMultiple(double* target, double factor, const double* source, std::size_t count) {
    for (std::size_t k = 0; k < count; k += nLanes) *lanesAt(target + k) -= factor * *lanesAt(source + k);
}

/// A pivot is raised to δ, and far enough that no entry of D^½·U exceeds β.
struct PivotBounds {
    double delta, betaSquared;

    double pivot(double diagonal, double largestInRow) const {
        return std::max({std::abs(diagonal), square(largestInRow) / betaSquared, delta});
    }
};

PivotBounds pivotBounds(const PcgHessian& matrix) {
    constexpr double floor = 1e-6;
    double diagonal = 0;
    double offDiagonal = 0;
    for (int row = 0; row < matrix.nRows(); ++row) {
        const auto blocks = std::span(matrix.blocks).first(matrix.rowStart[row + 1]).subspan(matrix.rowStart[row]);
        const Mat3& own = blocks.front();
        diagonal = std::max({diagonal, std::abs(own.x.x), std::abs(own.y.y), std::abs(own.z.z)});
        const double coupling = largestMagnitude(reinterpret_cast<const double*>(&own + 1), 9 * (blocks.size() - 1));
        offDiagonal = std::max({offDiagonal, std::abs(own.x.y), std::abs(own.x.z), std::abs(own.y.z), coupling});
    }
    return {std::max(floor * std::max(diagonal, offDiagonal), floor),
            std::max({diagonal, offDiagonal / (3 * matrix.nRows()), floor})};
}

/// The three lines of a row.
struct Lines {
    double* first;
    std::size_t stride;

    double* operator[](std::size_t axis) const { return first + axis * stride; }
    Vec3& at(std::size_t axis, std::size_t position) const { return asVectors((*this)[axis] + position, 1)[0]; }
};

Lines linesOf(SparseFactor& factor, const Panel& panel, int row) { return {factor.lineOf(panel, row), panel.stride()}; }

/// Also notes where in its lines each of the panel's columns starts.
void loadPanel(SparseFactor& factor, const Panel& panel, const PcgHessian& matrix, double shift) {
    int position = 0;
    for (const int column : factor.columnsOf(panel)) factor.positions[column] = 3 * position++;
    std::fill(factor.lineOf(panel, 0), factor.lineOf(panel, panel.nRows), 0.0);
    for (int row = 0; row < panel.nRows; ++row) {
        const Lines lines = linesOf(factor, panel, row);
        for (const UpperBlock upper : factor.matrixRows[panel.firstRow + row]) {
            const Mat3& stored = matrix.blocks[upper.place];
            const Mat3 block = upper.transpose ? transposed(stored) : stored;
            for (int axis = 0; axis < 3; ++axis) lines.at(axis, factor.positions[upper.column]) = block[axis];
        }
        for (int axis = 0; axis < 3; ++axis) lines[axis][3 * row + axis] += shift;
    }
}

/// product[axis] = Σ multipliers[k][axis] · lines[k], from `start` on. Nearly all the arithmetic is here, on a tile of
/// three by three vectors that stays in registers.
template <std::size_t width>
void combineLines(Lines product, Lines lines, std::span<const Vec3> multipliers, std::size_t start) {
    using Vector = typename LanesOf<width>::Type;
    static_assert(3 * width <= chunk);
    for (; start < lines.stride; start += 3 * width) {
        Vector x0{}, x1{}, x2{}, y0{}, y1{}, y2{}, z0{}, z1{}, z2{};
        const double* line = lines.first + start;
        for (const Vec3& m : multipliers) {
            // Without `volatile` GCC loads each vector three times, and the loads become the limit.
            const auto* source = reinterpret_cast<const volatile Vector*>(line);
            const Vector v0 = source[0], v1 = source[1], v2 = source[2];
            x0 += m.x * v0, x1 += m.x * v1, x2 += m.x * v2;
            y0 += m.y * v0, y1 += m.y * v1, y2 += m.y * v2;
            z0 += m.z * v0, z1 += m.z * v1, z2 += m.z * v2;
            line += lines.stride;
        }
        const auto store = [&](std::size_t axis, const Vector& first, const Vector& second, const Vector& third) {
            auto* v = reinterpret_cast<Vector*>(product[axis] + start);
            v[0] = first, v[1] = second, v[2] = third;
        };
        store(0, x0, x1, x2);
        store(1, y0, y1, y2);
        store(2, z0, z1, z2);
    }
}

/// What the first `nRows` rows of a panel take from the row that is its column `column`: lines like the panel's, valid
/// from that column on.
Lines eliminationProduct(SparseFactor& factor, const Panel& panel, int nRows, int column) {
    const std::size_t stride = panel.stride();
    const std::size_t offset = 3 * static_cast<std::size_t>(column);
    auto& multipliers = factor.multipliers;
    for (int row = 0; row < nRows; ++row) {
        const Lines lines = linesOf(factor, panel, row);
        const Vec3 inversePivots = factor.pivots[panel.firstRow + row].inversePivots;
        for (int axis = 0; axis < 3; ++axis) multipliers[3 * row + axis] = inversePivots[axis] * lines.at(axis, offset);
    }

    const Lines product{factor.scratch.data(), stride + chunk};
    const std::span<const Vec3> used(multipliers.data(), 3 * nRows);
    if (QLMIN_HAS_WIDE_VECTORS) {
        combineLines<2 * nLanes>(product, linesOf(factor, panel, 0), used, AlignedValues::roundDown(offset));
    } else {
        combineLines<nLanes>(product, linesOf(factor, panel, 0), used, AlignedValues::roundDown(offset));
    }
    return product;
}

void applyUpdate(SparseFactor& factor, const Panel& target, PanelUpdate update) {
    const Panel source = factor.panels[update.source];
    const std::span<const int> columns = factor.columnsOf(source);
    for (int column = update.begin; column < update.end; ++column) {
        const Lines product = eliminationProduct(factor, source, source.nRows, column);
        const Lines row = linesOf(factor, target, columns[column] - target.firstRow);
        for (std::size_t k = column; k < columns.size(); ++k) {
            const int position = factor.positions[columns[k]];
            for (int axis = 0; axis < 3; ++axis) row.at(axis, position) -= product.at(axis, 3 * k);
        }
    }
}

/// Finishes a row that the earlier panels have been applied to; returns by how much it raised a pivot at most.
double eliminateRow(SparseFactor& factor, const Panel& panel, int row, PivotBounds bounds) {
    const std::size_t offset = 3 * static_cast<std::size_t>(row);
    const std::size_t start = AlignedValues::roundDown(offset);
    const std::size_t count = panel.stride() - start;
    const Lines lines = linesOf(factor, panel, row);
    if (row > 0) {
        const Lines product = eliminationProduct(factor, panel, row, row);
        for (int axis = 0; axis < 3; ++axis) subtractMultiple(lines[axis] + start, 1, product[axis] + start, count);
    }
    Mat3 own{lines.at(0, offset), lines.at(1, offset), lines.at(2, offset)};
    for (int axis = 0; axis < 3; ++axis) std::fill(lines[axis] + start, lines[axis] + offset + 3, 0.0);
    double* const x = lines[0] + start;
    double* const y = lines[1] + start;
    double* const z = lines[2] + start;

    PivotBlock& block = factor.pivots[panel.firstRow + row];
    Vec3 pivots;
    pivots.x = bounds.pivot(own.x.x, std::max({largestMagnitude(x, count), std::abs(own.x.y), std::abs(own.x.z)}));
    block.xy = own.x.y / pivots.x;
    block.xz = own.x.z / pivots.x;
    own.y -= block.xy * own.x;
    own.z -= block.xz * own.x;
    subtractMultiple(y, block.xy, x, count);
    subtractMultiple(z, block.xz, x, count);

    pivots.y = bounds.pivot(own.y.y, std::max(largestMagnitude(y, count), std::abs(own.y.z)));
    block.yz = own.y.z / pivots.y;
    own.z -= block.yz * own.y;
    subtractMultiple(z, block.yz, y, count);

    pivots.z = bounds.pivot(own.z.z, largestMagnitude(z, count));
    block.inversePivots = {1 / pivots.x, 1 / pivots.y, 1 / pivots.z};
    return std::max({pivots.x - own.x.x, pivots.y - own.y.y, pivots.z - own.z.z});
}

}  // namespace

QLMIN_VECTORISED double modifiedCholeskyFactor(SparseFactor& factor, const PcgHessian& matrix, double shift) {
    const PivotBounds bounds = pivotBounds(matrix);
    double largestRaise = 0;
    for (std::size_t index = 0; index < factor.panels.size(); ++index) {
        const Panel panel = factor.panels[index];
        loadPanel(factor, panel, matrix, shift);
        for (const PanelUpdate update : factor.updates[index]) applyUpdate(factor, panel, update);
        for (int row = 0; row < panel.nRows; ++row) {
            largestRaise = std::max(largestRaise, eliminateRow(factor, panel, row, bounds));
        }
    }
    return largestRaise;
}

}  // namespace qlmin
