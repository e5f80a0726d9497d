#include "context/sorted_grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qlmin {
namespace {

constexpr double fallbackStep = 5;       // Å, for a step that is no length
constexpr double largestLength = 1e100;  // Å; sums and squares of such lengths stay finite
constexpr double maxCellsPerAxis = 8192;

struct Bounds {
    double low = 0, high = 0;
};

/// Coordinates that are not finite, or all but, are left outside.
Bounds boundsAlong(int axis, std::span<const Vec3> xyz) {
    Bounds bounds{largestLength, -largestLength};
    for (const Vec3 point : xyz) {
        if (std::abs(point[axis]) < largestLength) {
            bounds = {std::min(bounds.low, point[axis]), std::max(bounds.high, point[axis])};
        }
    }
    return bounds.low <= bounds.high ? bounds : Bounds{};
}

/// Sets the geometry of the grid, unless that takes more than `maxCells`.
bool layOut(SortedGrid& grid, const std::array<Bounds, 3>& bounds, double step, double maxCells) {
    double cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const double width = bounds[axis].high - bounds[axis].low;
        const double extent = step <= 0.1 * width ? width + 0.7 * step : 1.1 * width;
        const double count = std::trunc(extent / step) + 3;
        cells *= count;
        if (count > maxCellsPerAxis || cells > maxCells) return false;
        grid.size[axis] = static_cast<int>(count);
        grid.origin[axis] = (bounds[axis].low + bounds[axis].high) / 2 - extent / 2;
    }
    grid.cellSize = step;
    return true;
}

}  // namespace

Cell cellAt(const SortedGrid& grid, Vec3 point) {
    Cell cell{};
    for (int axis = 0; axis < 3; ++axis) {
        const double place = (point[axis] - grid.origin[axis]) / grid.cellSize + 1;
        if (place > 0) cell[axis] = static_cast<int>(std::min(place, grid.size[axis] - 1.0));
    }
    return cell;
}

void buildSortedGrid(SortedGrid& grid, std::span<const Vec3> xyz, double step) {
    grid.nCells = 0;
    const std::array bounds{boundsAlong(0, xyz), boundsAlong(1, xyz), boundsAlong(2, xyz)};
    const double maxCells = 250000 + 8 * static_cast<double>(xyz.size());
    step = step > 0 ? std::min(step, largestLength) : fallbackStep;
    while (!layOut(grid, bounds, step, maxCells)) step *= 2;

    const int cells = grid.size[0] * grid.size[1] * grid.size[2];
    grid.cellStart.resize(cells + 1);
    grid.cellOfAtom.resize(xyz.size());
    grid.sortedAtoms.resize(xyz.size());
    grid.nCells = cells;
    sortAtomsIntoGrid(grid, xyz);
}

namespace {

/// Lists the atoms cell by cell, as `cellOfAtom` places them.
void listByCell(SortedGrid& grid) {
    std::ranges::fill(grid.cellStart, 0);
    for (const Cell cell : grid.cellOfAtom) ++grid.cellStart[grid.indexOf(cell)];
    // Every cell is filled from its end, which so becomes its start.
    std::partial_sum(grid.cellStart.begin(), grid.cellStart.end(), grid.cellStart.begin());
    for (std::size_t atom = 0; atom < grid.cellOfAtom.size(); ++atom) {
        grid.sortedAtoms[--grid.cellStart[grid.indexOf(grid.cellOfAtom[atom])]] = static_cast<int>(atom);
    }
}

/// How far a point lies outside a cell along its furthest axis, in Å; negative inside.
double distanceOutside(const SortedGrid& grid, Cell cell, Vec3 point) {
    const Vec3 offset = point - grid.centreOf(cell);
    return std::max({std::abs(offset.x), std::abs(offset.y), std::abs(offset.z)}) - grid.cellSize / 2;
}

}  // namespace

void sortAtomsIntoGrid(SortedGrid& grid, std::span<const Vec3> xyz) {
    for (std::size_t atom = 0; atom < xyz.size(); ++atom) grid.cellOfAtom[atom] = cellAt(grid, xyz[atom]);
    listByCell(grid);
}

void resortAtomsIntoGrid(SortedGrid& grid, std::span<const Vec3> xyz, double margin) {
    for (std::size_t atom = 0; atom < xyz.size(); ++atom) {
        Cell& cell = grid.cellOfAtom[atom];
        if (distanceOutside(grid, cell, xyz[atom]) > margin) cell = cellAt(grid, xyz[atom]);
    }
    listByCell(grid);
}

int maxBoundaryOccupancy(const SortedGrid& grid) {
    std::size_t most = 0;
    for (const Cell cell : grid.cellOfAtom) {
        for (int axis = 0; axis < 3; ++axis) {
            if (cell[axis] == 0 || cell[axis] == grid.size[axis] - 1) most = std::max(most, grid.atomsOf(cell).size());
        }
    }
    return static_cast<int>(most);
}

bool cellsAdjacent(Cell a, Cell b) {
    return std::ranges::equal(a, b, [](int first, int second) { return std::abs(first - second) <= 1; });
}

}  // namespace qlmin
