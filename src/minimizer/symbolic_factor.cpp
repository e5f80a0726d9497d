// Finds where the factor can differ from zero, and groups its rows into panels.
#include <algorithm>
#include <numeric>
#include <utility>

#include "minimizer/min_degree.h"
#include "minimizer/sparse_factor.h"

namespace qlmin {
namespace {

constexpr int none = -1;

/// `generate(put)` calls put(key, item) for every item; it runs twice, to count and to store.
template <class Item, class Generate>
Buckets<Item> sortIntoBuckets(std::size_t nKeys, Generate&& generate) {
    Buckets<Item> buckets;
    // Two extra places let one array serve as counts, as write positions and finally as starts.
    // For counts 2, 0, 1 the sums are 0, 0, 2, 2, 3; storing moves them to 0, 2, 2, 3, 3, and
    // dropping the last leaves the starts and the end.
    buckets.start.resize(nKeys + 2);
    generate([&](int key, const Item& /*item*/) { ++buckets.start[key + 2]; });
    std::partial_sum(buckets.start.begin(), buckets.start.end(), buckets.start.begin());
    buckets.items.resize(buckets.start.back());
    // Items keep the order in which they are generated within each key. Both runs must generate
    // the same items, or the positions no longer fit.
    generate([&](int key, const Item& item) { buckets.items[buckets.start[key + 1]++] = item; });
    buckets.start.pop_back();
    return buckets;
}

Buckets<UpperBlock> symmetricReorder(const PcgHessian& matrix, std::span<const int> order) {
    CountedVector<int> rank(order.size());
    // The inverse of the order: where each matrix row stands in the elimination.
    for (int row = 0; row < matrix.nRows(); ++row) rank[order[row]] = row;
    return sortIntoBuckets<UpperBlock>(order.size(), [&](auto&& put) {
        for (int row = 0; row < matrix.nRows(); ++row) {
            for (int place = matrix.rowStart[row]; place < matrix.rowStart[row + 1]; ++place) {
                const int a = rank[row];
                const int b = rank[matrix.columns[place]];
                // The smaller rank becomes the row, whichever triangle the block came from. A
                // block whose row has rank 5 and whose column has rank 2 goes to row 2, column 5,
                // and is marked as transposed.
                put(std::min(a, b), UpperBlock{std::max(a, b), place, b < a});
            }
        }
    });
}

/// Groups the rows into panels, in order. A row has its own columns and those that its children leave over; the parent
/// of a panel is its first column beyond its rows.
class PanelFinder {
public:
    explicit PanelFinder(SparseFactor& factor)
        : factor_(factor), firstChild_(factor.order.size(), none), nextChild_(firstChild_), seenInRow_(firstChild_) {}

    // Rows must come in ascending order, so that every panel with this row as its parent is final
    // and linked by now. The last panel is not linked yet; joinLastPanel() deals with it.
    void addRow(int row) {
        columns_.clear();
        for (const UpperBlock& block : factor_.matrixRows[row]) addColumn(block.column, row);
        for (int child = firstChild_[row]; child != none; child = nextChild_[child]) addLeftOver(child, row);
        if (!joinLastPanel(row)) openPanel(row);
    }

private:
    std::span<const int> leftOver(const Panel& panel) const { return factor_.columnsOf(panel).subspan(panel.nRows); }

    void addColumn(int column, int row) {
        // The mark is the row's number, so a column is taken once per row and nothing needs
        // clearing between rows.
        if (std::exchange(seenInRow_[column], row) != row) columns_.push_back(column);
    }
    void addLeftOver(int panel, int row) {
        for (const int column : leftOver(factor_.panels[panel])) addColumn(column, row);
    }

    /// A few stored zeros cost less than another panel to scatter. A row that stays apart makes the last panel final.
    bool joinLastPanel(int row) {
        if (row == 0) return false;
        const int index = static_cast<int>(factor_.panels.size()) - 1;
        Panel& last = factor_.panels.back();
        const std::span<const int> offered = leftOver(last);
        const int parent = offered.empty() ? none : offered.front();
        // The last panel's columns are appended behind the row's own, so that they can be cut off
        // again if the row does not need them.
        const std::size_t nOwn = columns_.size();
        addLeftOver(index, row);

        // Only when this row is the last panel's parent does elimination really bring those
        // columns into it.
        const std::size_t nNeeded = parent == row ? columns_.size() : nOwn;
        // Counts blocks: columns new to each old row, and columns that this row takes on without
        // need. With 2 old rows offering 10 columns and a parent row that brings the total to 11,
        // that is 2 zeros, and 8 ≤ 11 lets it join; a total of 12 gives 4, and 16 > 12 keeps it
        // apart.
        const std::size_t newZeros = last.nRows * (columns_.size() - offered.size()) + (columns_.size() - nNeeded);
        if (last.nRows < SparseFactor::maxPanelRows && 4 * newZeros <= columns_.size()) {
            // The last panel's columns end the array, so they can be cut back to its rows and
            // replaced by the merged list. `offered` points into that array and must not be used
            // from here on.
            factor_.columns.resize(last.firstColumn + last.nRows);
            last.nColumns = last.nRows + storeColumns();
            ++last.nRows;
            return true;
        }
        columns_.resize(nNeeded);
        // Links the panel to a parent still to come. If this row is the parent, its columns have
        // just been merged, and a link would come too late to be read.
        if (parent > row) nextChild_[index] = std::exchange(firstChild_[parent], index);
        return false;
    }

    void openPanel(int row) {
        // Read before storeColumns() lengthens the array.
        const std::size_t firstColumn = factor_.columns.size();
        factor_.panels.push_back({row, 1, storeColumns(), firstColumn});
    }

    int storeColumns() {
        // Sorting puts the panel's own rows first and brings columns that belong to one later
        // panel together, as findUpdates() needs.
        std::ranges::sort(columns_);
        factor_.columns.insert(factor_.columns.end(), columns_.begin(), columns_.end());
        return static_cast<int>(columns_.size());
    }

    SparseFactor& factor_;
    CountedVector<int> firstChild_, nextChild_;  ///< by row, and by panel
    CountedVector<int> seenInRow_;
    CountedVector<int> columns_;  ///< of the current row
};

void findUpdates(SparseFactor& factor) {
    const int nPanels = static_cast<int>(factor.panels.size());
    CountedVector<int> panelOfRow(factor.order.size());
    for (int index = 0; index < nPanels; ++index) {
        std::fill_n(panelOfRow.begin() + factor.panels[index].firstRow, factor.panels[index].nRows, index);
    }
    factor.updates = sortIntoBuckets<PanelUpdate>(nPanels, [&](auto&& put) {
        for (int source = 0; source < nPanels; ++source) {
            const Panel& panel = factor.panels[source];
            const std::span<const int> columns = factor.columnsOf(panel);
            // Starts beyond the panel's own rows and cuts the rest into runs, one per panel
            // changed. For 2 rows and columns 4, 5, 9, 10, 14, with rows 9 and 10 in one panel,
            // the runs are [2, 4) and [4, 5).
            for (int begin = panel.nRows, end = begin; begin < panel.nColumns; begin = end) {
                const int target = panelOfRow[columns[begin]];
                while (end < panel.nColumns && panelOfRow[columns[end]] == target) ++end;
                put(target, PanelUpdate{source, begin, end});
            }
        }
    });
}

// Needs the final column counts, since a row that joins a panel can widen all its lines.
void placeValues(SparseFactor& factor) {
    std::size_t nValues = 0;
    std::size_t longestLine = 0;
    for (Panel& panel : factor.panels) {
        panel.firstValue = nValues;
        // Each row of blocks takes three lines of one stride.
        nValues += 3 * panel.stride() * panel.nRows;
        longestLine = std::max(longestLine, panel.stride());
    }
    factor.values = AlignedValues(nValues + SparseFactor::chunk);
    factor.scratch = AlignedValues(3 * (longestLine + SparseFactor::chunk));
}

}  // namespace

Ordering ODRV(const PcgHessian& matrix) {
    Ordering ordering{.order = minDegreeOrder(matrix)};
    ordering.matrixRows = symmetricReorder(matrix, ordering.order);
    return ordering;
}

SparseFactor symbolicFactor(Ordering ordering) {
    const auto nRows = static_cast<int>(ordering.order.size());
    SparseFactor factor;
    factor.order = std::move(ordering.order);
    factor.matrixRows = std::move(ordering.matrixRows);
    factor.pivots.resize(nRows);
    factor.positions.resize(nRows);
    factor.solution.resize(nRows);
    // The finder sizes its lists from the order and reads the matrix rows, so both must be in the
    // factor first.
    PanelFinder finder(factor);
    for (int row = 0; row < nRows; ++row) finder.addRow(row);
    findUpdates(factor);
    placeValues(factor);
    return factor;
}

}  // namespace qlmin
