// The numbers of the factor, panel by panel, and the solve.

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

void subtractMultiple(double* __restrict target, double factor, const double* __restrict source, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) target[k] -= factor * source[k];
}

/// Separate partial sums let the loop vectorise without reordering by the compiler.
double dotProduct(const double* a, const double* b, std::size_t count) {
    std::array<double, 8> sums{};
    std::size_t k = 0;
    for (; k + sums.size() <= count; k += sums.size()) {
        for (std::size_t lane = 0; lane < sums.size(); ++lane) sums[lane] += a[k + lane] * b[k + lane];
    }
    double rest = 0;
    for (; k < count; ++k) rest += a[k] * b[k];
    return rest + ((sums[0] + sums[4]) + (sums[2] + sums[6])) + ((sums[1] + sums[5]) + (sums[3] + sums[7]));
}

/// A pivot is raised to δ, and far enough that no entry of D^½·U exceeds β.
struct PivotBounds {
    double delta, betaSquared;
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

void loadMatrix(SparseFactor& factor, const PcgHessian& matrix) {
    std::ranges::fill(factor.values, 0.0);
    for (std::size_t index = 0; index < factor.places.size(); ++index) {
        const BlockPlace place = factor.places[index];
        const Mat3 block = place.transpose ? transposed(matrix.blocks[index]) : matrix.blocks[index];
        double* line = &factor.values[place.value];
        for (const Vec3& row : {block.x, block.y, block.z}) {
            line[0] = row.x;
            line[1] = row.y;
            line[2] = row.z;
            line += place.stride;
        }
    }
}

/// The three lines of a row.
struct Lines {
    double* first;
    std::size_t stride;

    double* operator[](std::size_t axis) const { return first + axis * stride; }
};

Lines linesOf(SparseFactor& factor, const Panel& panel, int row) {
    return {&factor.values[panel.firstValue + 3 * panel.stride() * row], panel.stride()};
}

/// What the first `nRows` rows of a panel take from the row that is its column `column`, from that column on.
Lines eliminationProduct(SparseFactor& factor, const Panel& panel, int nRows, int column) {
    const Lines product{factor.lines.data(), factor.lines.size() / 3};
    const std::size_t stride = panel.stride();
    const std::size_t offset = 3 * static_cast<std::size_t>(column);
    const double* first = &factor.values[panel.firstValue + offset];
    const double* inversePivots = &factor.inversePivots[3 * static_cast<std::size_t>(panel.firstRow)];
    const std::size_t depth = 3 * static_cast<std::size_t>(nRows);

    std::array<Vec3, 3 * SparseFactor::maxPanelRows>& multipliers = factor.multipliers;
    for (std::size_t k = 0; k < depth; ++k) {
        const double* line = first + k * stride;
        multipliers[k] = inversePivots[k] * Vec3{line[0], line[1], line[2]};
    }
    for (std::size_t start = 0; start < stride - offset; start += chunk) {
        std::array<double, chunk> x{}, y{}, z{};
        for (std::size_t k = 0; k < depth; ++k) {
            const double* line = first + k * stride + start;
            const Vec3 multiplier = multipliers[k];
#pragma GCC unroll 1
            for (std::size_t lane = 0; lane < chunk; ++lane) {
                x[lane] += multiplier.x * line[lane];
                y[lane] += multiplier.y * line[lane];
                z[lane] += multiplier.z * line[lane];
            }
        }
        std::ranges::copy(x, product[0] + start);
        std::ranges::copy(y, product[1] + start);
        std::ranges::copy(z, product[2] + start);
    }
    return product;
}

void applyUpdate(SparseFactor& factor, const Panel& target, PanelUpdate update) {
    const Panel& source = factor.panels[update.source];
    const std::span<const int> columns = factor.columnsOf(source);
    for (int column = update.begin; column < update.end; ++column) {
        const Lines product = eliminationProduct(factor, source, source.nRows, column);
        const Lines row = linesOf(factor, target, columns[column] - target.firstRow);
        for (int k = column; k < source.nColumns; ++k) {
            const int to = factor.positions[columns[k]];
            const int from = 3 * (k - column);
            for (int axis = 0; axis < 3; ++axis) subtractMultiple(row[axis] + to, 1, product[axis] + from, 3);
        }
    }
}

/// Finishes a row that the earlier panels have been applied to; true when one of its pivots was raised.
bool eliminateRow(SparseFactor& factor, const Panel& panel, int row, PivotBounds bounds) {
    const Lines lines = linesOf(factor, panel, row);
    const std::size_t offset = 3 * static_cast<std::size_t>(row);
    if (row > 0) {
        const Lines product = eliminationProduct(factor, panel, row, row);
        for (int axis = 0; axis < 3; ++axis) {
            subtractMultiple(lines[axis] + offset, 1, product[axis], lines.stride - offset);
        }
    }
    bool modified = false;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::size_t next = offset + axis + 1;
        const double* rest = lines[axis] + next;
        const std::size_t count = lines.stride - next;
        const double diagonal = rest[-1];
        const double pivot =
            std::max({std::abs(diagonal), square(largestMagnitude(rest, count)) / bounds.betaSquared, bounds.delta});
        modified = modified || pivot != diagonal;
        factor.inversePivots[3 * static_cast<std::size_t>(panel.firstRow + row) + axis] = 1 / pivot;
        for (std::size_t later = axis + 1; later < 3; ++later) {
            subtractMultiple(lines[later] + next, lines[axis][offset + later] / pivot, rest, count);
        }
    }
    return modified;
}

/// The part of the solution that a panel's columns name, side by side.
std::span<Vec3> gather(SparseFactor& factor, const Panel& panel) {
    const std::span<Vec3> dense = asVectors(factor.lines.data(), panel.nColumns);
    std::ranges::transform(factor.columnsOf(panel), dense.begin(), [&](int column) { return factor.solution[column]; });
    return dense;
}

void substituteForwards(SparseFactor& factor, const Panel& panel) {
    const std::span<Vec3> dense = gather(factor, panel);
    double* y = asDoubles(dense).data();
    const double* inversePivots = &factor.inversePivots[3 * static_cast<std::size_t>(panel.firstRow)];
    for (std::size_t k = 0; k < 3 * static_cast<std::size_t>(panel.nRows); ++k) {
        const double* line = &factor.values[panel.firstValue + k * panel.stride()];
        subtractMultiple(y + k + 1, y[k] * inversePivots[k], line + k + 1, panel.stride() - k - 1);
    }
    const std::span<const int> columns = factor.columnsOf(panel);
    for (int k = 0; k < panel.nColumns; ++k) factor.solution[columns[k]] = dense[k];
}

void substituteBackwards(SparseFactor& factor, const Panel& panel) {
    const std::span<Vec3> dense = gather(factor, panel);
    double* y = asDoubles(dense).data();
    const double* inversePivots = &factor.inversePivots[3 * static_cast<std::size_t>(panel.firstRow)];
    for (std::size_t k = 3 * static_cast<std::size_t>(panel.nRows); k-- > 0;) {
        const double* line = &factor.values[panel.firstValue + k * panel.stride()];
        y[k] = (y[k] - dotProduct(line + k + 1, y + k + 1, panel.stride() - k - 1)) * inversePivots[k];
    }
    std::ranges::copy(dense.first(panel.nRows), factor.solution.begin() + panel.firstRow);
}

}  // namespace

QLMIN_VECTORISED bool modifiedCholeskyFactor(SparseFactor& factor, const PcgHessian& matrix) {
    const PivotBounds bounds = pivotBounds(matrix);
    loadMatrix(factor, matrix);
    bool modified = false;
    for (std::size_t index = 0; index < factor.panels.size(); ++index) {
        const Panel& panel = factor.panels[index];
        int position = 0;
        for (const int column : factor.columnsOf(panel)) factor.positions[column] = 3 * position++;
        for (std::size_t update = factor.firstUpdate[index]; update < factor.firstUpdate[index + 1]; ++update) {
            applyUpdate(factor, panel, factor.updates[update]);
        }
        for (int row = 0; row < panel.nRows; ++row) modified |= eliminateRow(factor, panel, row, bounds);
    }
    return modified;
}

QLMIN_VECTORISED void sparseSolve(SparseFactor& factor, std::span<const Vec3> b, std::span<Vec3> z) {
    for (std::size_t row = 0; row < factor.order.size(); ++row) factor.solution[row] = b[factor.order[row]];
    for (const Panel& panel : factor.panels) substituteForwards(factor, panel);
    for (std::size_t index = factor.panels.size(); index-- > 0;) substituteBackwards(factor, factor.panels[index]);
    for (std::size_t row = 0; row < factor.order.size(); ++row) z[factor.order[row]] = factor.solution[row];
}

}  // namespace qlmin
