#include "minimizer/min_degree.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>

#include "platform/vectorise.h"

namespace qlmin {
namespace {

using Word = uint64_t;
constexpr int wordBits = 64;
constexpr int eliminated = std::numeric_limits<int>::max();

/// The graph of what remains of the matrix. A vertex's neighbours, with the vertex itself, are a set of bits: the
/// factor of a molecule fills so densely that joining sets a word at a time beats following lists.
struct EliminationGraph {
    std::size_t wordsPerSet = 0;
    CountedVector<Word> sets;
    CountedVector<int> degree;

    std::span<Word> neighbours(int vertex) { return std::span(sets).subspan(vertex * wordsPerSet, wordsPerSet); }
};

void insert(std::span<Word> set, int vertex) { set[vertex / wordBits] |= Word{1} << (vertex % wordBits); }
void erase(std::span<Word> set, int vertex) { set[vertex / wordBits] &= ~(Word{1} << (vertex % wordBits)); }

int sizeOf(std::span<const Word> set) {
    int size = 0;
    for (const Word word : set) size += std::popcount(word);
    return size;
}

/// `visit` may erase the vertex that it is given.
template <class Visit>
void forEachVertex(std::span<const Word> set, Visit&& visit) {
    for (std::size_t index = 0; index < set.size(); ++index) {
        for (Word word = set[index]; word != 0; word &= word - 1) {
            visit(static_cast<int>(index) * wordBits + std::countr_zero(word));
        }
    }
}

EliminationGraph minDegreeInit(const PcgHessian& matrix) {
    const int n = matrix.nRows();
    EliminationGraph graph;
    graph.wordsPerSet = (n + wordBits - 1) / wordBits;
    graph.sets.resize(n * graph.wordsPerSet);
    graph.degree.resize(n);
    for (int row = 0; row < n; ++row) {
        for (int place = matrix.rowStart[row]; place < matrix.rowStart[row + 1]; ++place) {
            insert(graph.neighbours(row), matrix.columns[place]);
            insert(graph.neighbours(matrix.columns[place]), row);
        }
    }
    for (int vertex = 0; vertex < n; ++vertex) graph.degree[vertex] = sizeOf(graph.neighbours(vertex));
    return graph;
}

/// The pivot's neighbours become a clique. Those that have no neighbour outside it cause no further fill, and go next.
QLMIN_VECTORISED void eliminate(EliminationGraph& graph, int pivot, std::span<int> order, int& count) {
    const std::span<Word> clique = graph.neighbours(pivot);
    const int cliqueSize = graph.degree[pivot];
    const int first = count;
    order[count++] = pivot;
    forEachVertex(clique, [&](int vertex) {
        if (vertex == pivot) return;
        const std::span<Word> set = graph.neighbours(vertex);
        for (std::size_t index = 0; index < set.size(); ++index) set[index] |= clique[index];
        graph.degree[vertex] = sizeOf(set);
        if (graph.degree[vertex] == cliqueSize) order[count++] = vertex;
    });

    const std::span<const int> gone = order.subspan(first, count - first);
    for (const int vertex : gone) {
        erase(clique, vertex);
        graph.degree[vertex] = eliminated;
    }
    forEachVertex(clique, [&](int vertex) {
        for (const int other : gone) erase(graph.neighbours(vertex), other);
        graph.degree[vertex] -= count - first;
    });
}

}  // namespace

CountedVector<int> minDegreeOrder(const PcgHessian& matrix) {
    EliminationGraph graph = minDegreeInit(matrix);
    CountedVector<int> order(matrix.nRows());
    for (int count = 0; count < matrix.nRows();) {
        const auto lowest = std::min_element(graph.degree.rbegin(), graph.degree.rend());
        eliminate(graph, static_cast<int>(graph.degree.rend() - lowest) - 1, order, count);
    }
    return order;
}

}  // namespace qlmin
