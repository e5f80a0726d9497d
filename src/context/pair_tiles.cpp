#include "context/pair_tiles.h"

#include <algorithm>
#include <numeric>

namespace qlmin {
namespace {

/// An empty list may have kept the stride of no molecule.
uint32_t strideOf(const PairList& first, const PairList& second) {
    return first.empty() ? second.keyStride : first.keyStride;
}

}  // namespace

PairTiles::PairTiles(const PairList& first, const PairList& second)
    : rowStart(strideOf(first, second) + 1),
      places(first.pairKeys.size() + second.pairKeys.size()),
      secondListStart(first.pairKeys.size()) {
    const uint32_t stride = strideOf(first, second);
    const std::span<const uint32_t> a = first.pairKeys, b = second.pairKeys;
    // Whether a pair opens a tile cannot be predicted, so it is counted instead of branched on.
    CountedVector<int> groupOfTile(places.size());
    int nTiles = 0;
    AtomPair last{-1, -1};
    int low = 0;
    uint32_t rowKey = 0;
    // Both lists are in key order, and so is the merge of them.
    for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
        const bool fromFirst = j == b.size() || (i < a.size() && a[i] < b[j]);
        const uint32_t key = fromFirst ? a[i] : b[j];
        const std::size_t pair = fromFirst ? i++ : secondListStart + j++;
        for (; key - rowKey >= stride; rowKey += stride) ++low;
        const auto high = static_cast<int>(key - rowKey);
        const AtomPair tile{low, high / static_cast<int>(nLanes)};
        nTiles += static_cast<int>(tile.low != last.low) | static_cast<int>(tile.high != last.high);
        last = tile;
        groupOfTile[nTiles - 1] = tile.high;
        rowStart[low + 1] = nTiles;
        places[pair] = valuesPerTile * (nTiles - 1) + high % nLanes;
    }
    // A row without pairs ends where it starts.
    std::partial_sum(rowStart.begin(), rowStart.end(), rowStart.begin(), [](int x, int y) { return std::max(x, y); });
    groups.assign(groupOfTile.begin(), groupOfTile.begin() + nTiles);
    values = AlignedValues(valuesPerTile * nTiles);
}

}  // namespace qlmin
