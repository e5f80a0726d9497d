// Finds where the factor can differ from zero, and groups its rows into panels.

#include <algorithm>
#include <numeric>
#include <utility>

#include "minimizer/sparse_factor.h"

namespace qlmin {
namespace {

constexpr int none = -1;

/// Lists of items, one per key, in one array.
template <class Item>
struct Buckets {
    CountedVector<std::size_t> start;
    CountedVector<Item> items;

    std::span<const Item> operator[](int key) const {
        return std::span(items).subspan(start[key], start[key + 1] - start[key]);
    }
};

/// `generate(put)` calls put(key, item) for every item; it runs twice, to count and to store.
template <class Item, class Generate>
Buckets<Item> sortIntoBuckets(std::size_t nKeys, Generate&& generate) {
    Buckets<Item> buckets;
    buckets.start.resize(nKeys + 2);
    generate([&](int key, const Item& /*item*/) { ++buckets.start[key + 2]; });
    std::partial_sum(buckets.start.begin(), buckets.start.end(), buckets.start.begin());
    buckets.items.resize(buckets.start.back());
    generate([&](int key, const Item& item) { buckets.items[buckets.start[key + 1]++] = item; });
    buckets.start.pop_back();
    return buckets;
}

/// A block of the matrix as it stands in the upper triangle after reordering.
struct UpperBlock {
    int column;
    int place;
    bool transpose;
};

Buckets<UpperBlock> symmetricReorder(const PcgHessian& matrix, std::span<const int> order) {
    CountedVector<int> rank(order.size());
    for (int row = 0; row < matrix.nRows(); ++row) rank[order[row]] = row;
    return sortIntoBuckets<UpperBlock>(order.size(), [&](auto&& put) {
        for (int row = 0; row < matrix.nRows(); ++row) {
            for (int place = matrix.rowStart[row]; place < matrix.rowStart[row + 1]; ++place) {
                const int a = rank[row];
                const int b = rank[matrix.columns[place]];
                put(std::min(a, b), UpperBlock{std::max(a, b), place, b < a});
            }
        }
    });
}

/// A row has its own columns and those that remain of the panels whose first column beyond their rows it is. It joins
/// the panel before it when that panel has exactly these columns left.
void findPanels(SparseFactor& factor, const Buckets<UpperBlock>& upper) {
    const int n = static_cast<int>(factor.order.size());
    CountedVector<int> firstChild(n, none), nextChild(n, none), seenInRow(n, none), columns;
    for (int row = 0; row < n; ++row) {
        columns.clear();
        const auto add = [&](int column) {
            if (std::exchange(seenInRow[column], row) != row) columns.push_back(column);
        };
        for (const UpperBlock& block : upper[row]) add(block.column);
        for (int child = firstChild[row]; child != none; child = nextChild[child]) {
            const Panel& panel = factor.panels[child];
            std::ranges::for_each(factor.columnsOf(panel).subspan(panel.nRows), add);
        }

        const int nColumns = static_cast<int>(columns.size());
        Panel* last = factor.panels.empty() ? nullptr : &factor.panels.back();
        if (last != nullptr && firstChild[row] == std::ssize(factor.panels) - 1 &&
            last->nRows < SparseFactor::maxPanelRows && last->nColumns - last->nRows == nColumns) {
            ++last->nRows;
        } else {
            std::ranges::sort(columns);
            factor.panels.push_back({row, 1, nColumns, factor.columns.size()});
            factor.columns.insert(factor.columns.end(), columns.begin(), columns.end());
        }

        const Panel& panel = factor.panels.back();
        if (panel.nColumns > panel.nRows) {
            const int index = static_cast<int>(factor.panels.size()) - 1;
            nextChild[index] = std::exchange(firstChild[factor.columnsOf(panel)[panel.nRows]], index);
        }
    }
}

void findUpdates(SparseFactor& factor) {
    const int nPanels = static_cast<int>(factor.panels.size());
    CountedVector<int> panelOfRow(factor.order.size());
    for (int index = 0; index < nPanels; ++index) {
        std::fill_n(panelOfRow.begin() + factor.panels[index].firstRow, factor.panels[index].nRows, index);
    }
    auto updates = sortIntoBuckets<PanelUpdate>(nPanels, [&](auto&& put) {
        for (int source = 0; source < nPanels; ++source) {
            const Panel& panel = factor.panels[source];
            const std::span<const int> columns = factor.columnsOf(panel);
            for (int begin = panel.nRows, end = begin; begin < panel.nColumns; begin = end) {
                const int target = panelOfRow[columns[begin]];
                while (end < panel.nColumns && panelOfRow[columns[end]] == target) ++end;
                put(target, PanelUpdate{source, begin, end});
            }
        }
    });
    factor.firstUpdate = std::move(updates.start);
    factor.updates = std::move(updates.items);
}

void placeValues(SparseFactor& factor, const Buckets<UpperBlock>& upper) {
    factor.places.resize(upper.items.size());
    std::size_t nValues = 0;
    for (Panel& panel : factor.panels) {
        panel.firstValue = nValues;
        int position = 0;
        for (const int column : factor.columnsOf(panel)) factor.positions[column] = 3 * position++;
        for (int row = panel.firstRow; row < panel.firstRow + panel.nRows; ++row) {
            for (const UpperBlock& block : upper[row]) {
                factor.places[block.place] = {nValues + factor.positions[block.column], 3 * panel.nColumns,
                                              block.transpose};
            }
            nValues += 3 * panel.stride();
        }
    }
    factor.values.resize(nValues + SparseFactor::chunk);
}

}  // namespace

SparseFactor symbolicFactor(const PcgHessian& matrix, CountedVector<int> order) {
    const std::size_t n = order.size();
    const Buckets<UpperBlock> upper = symmetricReorder(matrix, order);
    SparseFactor factor;
    factor.order = std::move(order);
    factor.inversePivots.resize(3 * n);
    factor.positions.resize(n);
    factor.lines.resize(3 * (3 * n + SparseFactor::chunk));
    factor.solution.resize(n);
    findPanels(factor, upper);
    findUpdates(factor);
    placeValues(factor, upper);
    return factor;
}

}  // namespace qlmin
