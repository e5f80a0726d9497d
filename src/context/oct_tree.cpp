/*
 * Builds an octree over the cells of a grid, depth first and without empty cubes, then works out
 * for each occupied cell which range of cells its neighbours and excluded partners span. The grid
 * must already be binned. The multipole array is sized only after the recursion has settled the
 * number of nodes.
 */
#include "context/oct_tree.h"

#include <algorithm>
#include <bit>

namespace qlmin {
namespace {

constexpr int octants = 8;
/// Half a cell's diagonal, in cell edges.
constexpr double leafRadius = 1.73 / 2;

/// Appends the cube of `width` cells at `corner` with its descendants, unless it is empty, and returns its centre.
// NOLINTNEXTLINE(misc-no-recursion): the width halves with every call, and a grid is at most 2^13 cells wide
Vec3 addNode(OctTree& tree, Cell corner, int width) {
    const SortedGrid& grid = tree.grid;
    // An index, because appending descendants can reallocate `nodes` and would invalidate a
    // reference.
    const std::size_t index = tree.nodes.size();
    tree.nodes.push_back({.cells = {corner, {corner[0] + width - 1, corner[1] + width - 1, corner[2] + width - 1}},
                          .radius = leafRadius * width * grid.cellSize});
    Vec3 sum;
    int children = 0;
    for (int octant = 0; width > 1 && octant < octants; ++octant) {
        Cell child = corner;
        // Each bit of `octant` shifts one axis: at width 4, octant 5 moves axes 0 and 2 by 2
        // cells.
        for (int axis = 0; axis < 3; ++axis) child[axis] += (octant >> axis & 1) * width / 2;
        // Skips cubes that start beyond the grid on some axis. Octant 0 shares its parent's
        // corner, so `children` is at least 1 for a parent inside the grid.
        if (!std::ranges::equal(child, grid.size, std::less())) continue;
        sum += addNode(tree, child, width / 2);
        ++children;
    }

    const Vec3 centre = width == 1 ? grid.centreOf(corner) : sum / children;
    tree.nodes[index].centre = centre;
    tree.nodes[index].end = static_cast<int>(tree.nodes.size());
    // By now an empty node has no descendants left behind it, so it is the last one and `pop_back`
    // removes exactly that node.
    if (width == 1 ? grid.atomsOf(corner).empty() : tree.nodes.size() == index + 1) tree.nodes.pop_back();
    return centre;
}

void findReaches(OctTree& tree, const PairList& excludedPairs) {
    const SortedGrid& grid = tree.grid;
    tree.reach.resize(grid.nCells);
    for (const Cell cell : grid.cellOfAtom) {
        tree.reach[grid.indexOf(cell)] = {{cell[0] - 1, cell[1] - 1, cell[2] - 1},
                                          {cell[0] + 1, cell[1] + 1, cell[2] + 1}};
    }
    const auto widen = [&](int atom, int partner) {
        CellRange& reach = tree.reach[grid.indexOf(grid.cellOfAtom[atom])];
        for (int axis = 0; axis < 3; ++axis) {
            reach.low[axis] = std::min(reach.low[axis], grid.cellOfAtom[partner][axis]);
            reach.high[axis] = std::max(reach.high[axis], grid.cellOfAtom[partner][axis]);
        }
    };
    // Widened both ways, so each atom's cell reaches the other's.
    forEachPair(excludedPairs, [&](int i, int j) {
        widen(i, j);
        widen(j, i);
    });
}

}  // namespace

void buildOctTree(OctTree& tree, const PairList& excludedPairs) {
    tree.nodes.clear();
    // The root's width is rounded up to a power of two so that it halves evenly: a 5×3×2 grid gets
    // a root 8 cells wide.
    addNode(tree, {0, 0, 0}, static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::ranges::max(tree.grid.size)))));
    tree.multipoles.resize(tree.nodes.size());
    findReaches(tree, excludedPairs);
}

}  // namespace qlmin
