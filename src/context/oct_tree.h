// The octree above the cells of a grid, with the multipole expansion of the charges in each node.
#pragma once

#include <array>

#include "context/sorted_grid.h"
#include "support/pair_list.h"

namespace qlmin {

inline constexpr int multipoleOrder = 7;

template <class Real>
struct Complex {
    Real re, im;
};

/// Coefficients of solid harmonics, of degree l up to `multipoleOrder` and order m from -l to l.
template <class Real>
struct Harmonics {
    std::array<Complex<Real>, (multipoleOrder + 1) * (multipoleOrder + 1)> coefficients;

    Complex<Real>& operator()(int l, int m) { return coefficients[l * (l + 1) + m]; }
    const Complex<Real>& operator()(int l, int m) const { return coefficients[l * (l + 1) + m]; }
};

using Expansion = Harmonics<double>;

/// The cells from `low` to `high` along every axis.
struct CellRange {
    Cell low, high;

    bool overlaps(const CellRange& other) const {
        for (int axis = 0; axis < 3; ++axis) {
            if (high[axis] < other.low[axis] || other.high[axis] < low[axis]) return false;
        }
        return true;
    }
};

struct OctTreeNode {
    CellRange cells;
    Vec3 centre;        ///< the mean of the children's, empty ones included
    double radius = 0;  ///< Å
    int end = 0;        ///< the first node after this one's descendants

    Vec3 chargeCentre;
    double charge = 0;
    bool charged = false;  ///< holds a charged atom, even if the net charge is 0

    bool isLeaf() const { return cells.low == cells.high; }
};

struct OctTree {
    SortedGrid grid;
    /// Those that hold atoms, depth first: a node's first child follows it, and each child's `end` is the next.
    CountedVector<OctTreeNode> nodes;
    CountedVector<Expansion> multipoles;  ///< per node, about its charge centre
    /// Per cell: the cells around it, widened to take in every excluded partner of its atoms.
    CountedVector<CellRange> reach;
};

/// Gives the tree the shape of its grid as now binned; the charges are left for each evaluation to fill in.
void buildOctTree(OctTree& tree, const PairList& excludedPairs);

}  // namespace qlmin
