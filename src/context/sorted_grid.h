// The atoms binned into cubic cells, and the octree above the cells.
#pragma once

namespace qlmin {

struct SortedGrid {
    int nCells = 0;  ///< 0 until a grid has been built
};

}  // namespace qlmin
