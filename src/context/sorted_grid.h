// The atoms binned into cubic cells, for searching their neighbours.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

/// A cell's place along x, y and z.
using Cell = std::array<int, 3>;

/// The outermost layer of cells is empty until atoms leave the box that the grid was built for.
struct SortedGrid {
    Cell size{};
    int nCells = 0;  ///< 0 until a grid has been built
    Vec3 origin;     ///< the lower corner of cell (1, 1, 1)
    double cellSize = 0;

    CountedVector<Cell> cellOfAtom;
    CountedVector<int> cellStart;    ///< into `sortedAtoms`; one more than there are cells
    CountedVector<int> sortedAtoms;  ///< cell by cell, the highest atom of each first

    int indexOf(Cell cell) const { return cell[0] + size[0] * (cell[1] + size[1] * cell[2]); }
    std::span<const int> atomsOf(Cell cell) const { return atomsOfCells(indexOf(cell), indexOf(cell)); }
    std::span<const int> atomsOfCells(int first, int last) const {
        return std::span(sortedAtoms).subspan(cellStart[first], cellStart[last + 1] - cellStart[first]);
    }
    Vec3 centreOf(Cell cell) const { return origin + cellSize * Vec3{cell[0] - 0.5, cell[1] - 0.5, cell[2] - 0.5}; }
};

/// Lays a grid over the atoms and bins them. Its cells have the edge `step`, doubled as often as it takes to keep
/// their number in proportion to the atoms. Throws std::bad_alloc, which leaves no grid.
void buildSortedGrid(SortedGrid& grid, std::span<const Vec3> xyz, double step);
/// The cell that holds a point, or the nearest one.
Cell cellAt(const SortedGrid& grid, Vec3 point);
/// Bins the atoms into the existing cells; those outside land in the outermost layer.
void sortAtomsIntoGrid(SortedGrid& grid, std::span<const Vec3> xyz);
/// Bins them again, but leaves each atom in its cell for as long as it lies within `margin` Å of it.
void resortAtomsIntoGrid(SortedGrid& grid, std::span<const Vec3> xyz, double margin);
/// The most atoms in any cell of the outermost layer.
int maxBoundaryOccupancy(const SortedGrid& grid);
/// A cell counts as adjacent to itself.
bool cellsAdjacent(Cell a, Cell b);

/// Calls visit(atom) for the atoms of the cells from `low` to `high`, in the order of the cells.
template <class Visit>
void forEachAtomInCells(const SortedGrid& grid, Cell low, Cell high, Visit&& visit) {
    for (int z = low[2]; z <= high[2]; ++z) {
        for (int y = low[1]; y <= high[1]; ++y) {
            for (const int atom : grid.atomsOfCells(grid.indexOf({low[0], y, z}), grid.indexOf({high[0], y, z}))) {
                visit(atom);
            }
        }
    }
}

/// Visits the atoms of the 27 cells around an atom, that atom included.
template <class Visit>
void forEachAtomAround(const SortedGrid& grid, int atom, Visit&& visit) {
    Cell low = grid.cellOfAtom[atom];
    Cell high = low;
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::max(low[axis] - 1, 0);
        high[axis] = std::min(high[axis] + 1, grid.size[axis] - 1);
    }
    forEachAtomInCells(grid, low, high, visit);
}

/// Visits every atom within `reach` of a point, whatever the size of the cells, and some beyond.
template <class Visit>
void forEachAtomNear(const SortedGrid& grid, Vec3 point, double reach, Visit&& visit) {
    const Vec3 diagonal{reach, reach, reach};
    forEachAtomInCells(grid, cellAt(grid, point - diagonal), cellAt(grid, point + diagonal), visit);
}

}  // namespace qlmin
