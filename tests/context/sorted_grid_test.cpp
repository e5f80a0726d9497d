/*
 * Checks the cell grid that finds the neighbours of an atom. A grid is built once for a set of
 * coordinates, which fixes its origin and size, and is then refilled as atoms move, either afresh
 * or with a margin that keeps atoms from hopping between cells. The tests follow that order:
 * build, move the atoms, sort again, then compare the cells and the atoms found around each one.
 * Atoms that leave the box must still land in a cell, and absurd coordinates or steps must not
 * make the grid huge.
 */
#include "context/sorted_grid.h"

#include <gmock/gmock.h>

#include <limits>
#include <random>
#include <vector>

namespace qlmin {
namespace {

std::vector<int> atomsAround(const SortedGrid& grid, int atom) {
    std::vector<int> atoms;
    forEachAtomAround(grid, atom, [&](int other) { atoms.push_back(other); });
    return atoms;
}

TEST(SortedGrid, PadsTheBoxAndLeavesTheOuterLayerEmpty) {
    SortedGrid grid;
    EXPECT_EQ(maxBoundaryOccupancy(grid), 0);
    std::vector<Vec3> xyz{{0, 0, 0}, {50, 49.95, 0}};
    buildSortedGrid(grid, xyz, 5);
    // Flat z still gets three cells: one for the atoms and an empty one on either side. Inner
    // cells count from 1 at the origin, so y = 49.95 lies 52.4475 above it, which is cell 11 with
    // cells of 5 Å.
    EXPECT_EQ(grid.size, (Cell{13, 13, 3}));
    EXPECT_LT(pointDistance(grid.origin, {-1.75, -2.4975, 0}), 1e-12);
    EXPECT_EQ(grid.cellOfAtom[0], (Cell{1, 1, 1}));
    EXPECT_EQ(maxBoundaryOccupancy(grid), 0);

    // Sorting keeps the box as built, so the atom far outside goes to the last of the 13 layers,
    // index 12, and is counted as a boundary atom.
    xyz[1].x = 500;
    sortAtomsIntoGrid(grid, xyz);
    EXPECT_EQ(grid.cellOfAtom[1], (Cell{12, 11, 1}));
    EXPECT_EQ(maxBoundaryOccupancy(grid), 1);
}

TEST(SortedGrid, VisitsExactlyTheAtomsOfAdjacentCells) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(-12, 12);
    std::vector<Vec3> xyz(150);
    for (Vec3& point : xyz) point = {place(random), place(random), place(random)};
    SortedGrid grid;
    buildSortedGrid(grid, xyz, 4);
    // Stretching the coordinates after the build drives atoms out of the box, so the outer cells
    // are tested too.
    for (Vec3& point : xyz) point *= 1.5;
    sortAtomsIntoGrid(grid, xyz);

    for (int atom = 0; atom < std::ssize(xyz); ++atom) {
        std::vector<int> expected;
        for (int other = 0; other < std::ssize(xyz); ++other) {
            const bool adjacent = cellsAdjacent(grid.cellOfAtom[atom], grid.cellOfAtom[other]);
            // Atoms in cells that do not touch must be farther apart than the step of 4, or a
            // neighbour search would miss a pair.
            EXPECT_TRUE(adjacent || pointDistance(xyz[atom], xyz[other]) > 4);
            if (adjacent) expected.push_back(other);
        }
        EXPECT_THAT(atomsAround(grid, atom), testing::UnorderedElementsAreArray(expected));
    }
}

TEST(SortedGrid, LeavesAnAtomInItsCellUntilItIsAMarginOutside) {
    std::vector<Vec3> xyz{{0, 0, 0}, {3.9, 0, 0}, {8, 8, 8}};
    SortedGrid grid;
    buildSortedGrid(grid, xyz, 4);
    const Cell left = grid.cellOfAtom[1], right{left[0] + 1, left[1], left[2]};
    // Cell 1 starts at the origin, so cell n ends n cell sizes above it. This is the face shared
    // by `left` and `right`.
    const double boundary = grid.origin.x + left[0] * grid.cellSize;

    // Atom 1 crosses the boundary between two cells, and back: it changes cells only once 0.1 Å beyond.
    for (const auto& [beyond, cell] : {std::pair{0.05, left},
                                       {0.099, left},
                                       {-2.0, left},
                                       {0.101, right},
                                       {-0.05, right},
                                       {-0.099, right},
                                       {-0.101, left}}) {
        SCOPED_TRACE(beyond);
        xyz[1].x = boundary + beyond;
        // The outcome depends on the cell the atom is in already, so the order of the cases
        // matters: at 0.05 it stays left, but at -0.05, after the step to 0.101, it stays right.
        resortAtomsIntoGrid(grid, xyz, 0.1);
        EXPECT_EQ(grid.cellOfAtom[1], cell);
        for (int atom = 0; atom < std::ssize(xyz); ++atom) {
            // Each atom sits alone in its cell, so this catches a move that updates `cellOfAtom`
            // but not the cell's own list, or leaves a stale entry behind.
            EXPECT_THAT(grid.atomsOf(grid.cellOfAtom[atom]), testing::ElementsAre(atom));
        }
    }
}

TEST(SortedGrid, StaysSmallWhateverTheCoordinatesAndTheStep) {
    using Limits = std::numeric_limits<double>;
    for (const double outlier : {10.0, 1e5, -1e90, Limits::max(), Limits::infinity(), Limits::quiet_NaN()}) {
        for (const double step : {5.0, Limits::denorm_min(), 0.0, -1.0, Limits::infinity(), Limits::quiet_NaN()}) {
            const std::vector<Vec3> xyz{{1, 1, 1}, {1, 1, 1}, {outlier, -outlier, outlier}};
            SortedGrid grid;
            buildSortedGrid(grid, xyz, step);
            EXPECT_LT(grid.nCells, 300000);
            // Atoms 0 and 1 coincide and must find each other. Whether the outlier is also nearby
            // depends on the case, so extra atoms are allowed.
            EXPECT_THAT(atomsAround(grid, 0), testing::IsSupersetOf({0, 1}));
        }
    }
}

}  // namespace
}  // namespace qlmin
