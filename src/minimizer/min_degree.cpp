#include "minimizer/min_degree.h"

#include <algorithm>
#include <limits>
#include <span>

#include "platform/vectorise.h"
#include "support/bit_set.h"

namespace qlmin {
namespace {

constexpr int eliminated = std::numeric_limits<int>::max();

/// The graph of what remains of the matrix. A vertex's neighbours, with the vertex itself, are a set of bits: the
/// factor of a molecule fills so densely that joining sets a word at a time beats following lists.
struct EliminationGraph {
    std::size_t wordsPerSet = 0;
    CountedVector<BitWord> sets;
    CountedVector<int> degree;

    std::span<BitWord> neighbours(int vertex) { return std::span(sets).subspan(vertex * wordsPerSet, wordsPerSet); }
};

EliminationGraph minDegreeInit(const PcgHessian& matrix) {
    const int n = matrix.nRows();
    EliminationGraph graph;
    graph.wordsPerSet = wordsFor(n);
    graph.sets.resize(n * graph.wordsPerSet);
    graph.degree.resize(n);
    for (int row = 0; row < n; ++row) {
        for (int place = matrix.rowStart[row]; place < matrix.rowStart[row + 1]; ++place) {
            insertBit(graph.neighbours(row), matrix.columns[place]);
            insertBit(graph.neighbours(matrix.columns[place]), row);
        }
    }
    for (int vertex = 0; vertex < n; ++vertex) graph.degree[vertex] = countBits(graph.neighbours(vertex));
    return graph;
}

/// Makes the pivot's neighbours a clique. Those that have no neighbour outside it cause no further fill, so they follow
/// the pivot into `order`; returns how many that took.
int minDegreeElement(EliminationGraph& graph, int pivot, std::span<int> order) {
    const std::span<const BitWord> clique = graph.neighbours(pivot);
    const int cliqueSize = graph.degree[pivot];
    int count = 0;
    order[count++] = pivot;
    forEachBit(clique, [&](int vertex) {
        if (vertex == pivot) return;
        const std::span<BitWord> set = graph.neighbours(vertex);
        for (std::size_t index = 0; index < set.size(); ++index) set[index] |= clique[index];
        graph.degree[vertex] = countBits(set);
        if (graph.degree[vertex] == cliqueSize) order[count++] = vertex;
    });
    return count;
}

/// Takes the vertices that are gone out of the pivot's clique.
void minDegreePurge(EliminationGraph& graph, int pivot, std::span<const int> gone) {
    for (const int vertex : gone) {
        eraseBit(graph.neighbours(pivot), vertex);
        graph.degree[vertex] = eliminated;
    }
}

/// The rest of the clique loses them as neighbours.
void minDegreeUpdate(EliminationGraph& graph, int pivot, std::span<const int> gone) {
    forEachBit(graph.neighbours(pivot), [&](int vertex) {
        for (const int other : gone) eraseBit(graph.neighbours(vertex), other);
        graph.degree[vertex] -= static_cast<int>(gone.size());
    });
}

/// Writes the vertices that go to the front of `order`, and counts them.
QLMIN_VECTORISED int eliminate(EliminationGraph& graph, int pivot, std::span<int> order) {
    const int count = minDegreeElement(graph, pivot, order);
    minDegreePurge(graph, pivot, order.first(count));
    minDegreeUpdate(graph, pivot, order.first(count));
    return count;
}

}  // namespace

CountedVector<int> minDegreeOrder(const PcgHessian& matrix) {
    EliminationGraph graph = minDegreeInit(matrix);
    CountedVector<int> order(matrix.nRows());
    for (int count = 0; count < matrix.nRows();) {
        const auto lowest = std::min_element(graph.degree.rbegin(), graph.degree.rend());
        const int pivot = static_cast<int>(graph.degree.rend() - lowest) - 1;
        count += eliminate(graph, pivot, std::span(order).subspan(count));
    }
    return order;
}

}  // namespace qlmin
