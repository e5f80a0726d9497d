#include "context/pair_tiles.h"

#include <algorithm>
#include <numeric>

namespace qlmin {

PairTiles::PairTiles(const PairList& pairs) : rowStart(pairs.keyStride + 1), places(pairs.pairKeys.size()) {
    // Whether a pair opens a tile cannot be predicted, so it is counted instead of branched on.
    CountedVector<int> groupOfTile(places.size());
    std::size_t nPairs = 0;
    int nTiles = 0;
    AtomPair last{-1, -1};
    forEachPair(pairs, [&](int low, unsigned high) {
        const AtomPair tile{low, static_cast<int>(high / nLanes)};
        nTiles += static_cast<int>(tile.low != last.low) | static_cast<int>(tile.high != last.high);
        last = tile;
        groupOfTile[nTiles - 1] = tile.high;
        rowStart[low + 1] = nTiles;
        places[nPairs++] = valuesPerTile * (nTiles - 1) + high % nLanes;
    });
    // A row without pairs ends where it starts.
    std::partial_sum(rowStart.begin(), rowStart.end(), rowStart.begin(), [](int a, int b) { return std::max(a, b); });
    groups.assign(groupOfTile.begin(), groupOfTile.begin() + nTiles);
    values = AlignedValues(valuesPerTile * nTiles);
}

}  // namespace qlmin
