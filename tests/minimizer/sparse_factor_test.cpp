// The ordering and the factor, against dense arithmetic.
#include "minimizer/sparse_factor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "minimizer/min_degree.h"

namespace qlmin {
namespace {

using Dense = std::vector<std::vector<double>>;

/// Random blocks for the pairs that `coupled` chooses, each in a triangle picked at random.
template <class Coupled>
PcgHessian randomMatrix(int n, double diagonal, std::mt19937& random, Coupled coupled) {
    std::uniform_real_distribution<double> value(-1, 1);
    const auto vector = [&] { return Vec3{value(random), value(random), value(random)}; };
    const auto block = [&] { return Mat3{vector(), vector(), vector()}; };
    std::vector<std::vector<int>> partners(n);
    // Asks about each pair once, with a < b, since `coupled` may draw from the random generator
    // and would answer differently a second time.
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            if (coupled(a, b)) random() % 2 == 0 ? partners[a].push_back(b) : partners[b].push_back(a);
        }
    }
    PcgHessian matrix;
    matrix.rowStart.push_back(0);
    for (int row = 0; row < n; ++row) {
        const Mat3 half = block();
        matrix.columns.push_back(row);
        matrix.blocks.push_back(half + transposed(half) + scaledIdentity(diagonal));
        for (const int partner : partners[row]) {
            matrix.columns.push_back(partner);
            matrix.blocks.push_back(block());
        }
        matrix.rowStart.push_back(static_cast<int>(matrix.columns.size()));
    }
    return matrix;
}

Dense denseOf(const PcgHessian& matrix) {
    Dense dense(3 * matrix.nRows(), std::vector<double>(3 * matrix.nRows()));
    // A coupled pair is stored in one triangle only, so each element is written to both halves;
    // assigning instead of adding makes a second visit harmless.
    forEachPcgElement(matrix,
                      [&](int row, int column, double value) { dense[row][column] = dense[column][row] = value; });
    return dense;
}

/// The diagonal that Gill and Murray's rule adds to a + shift·I, by plain elimination in the given order of the blocks.
std::vector<double> addedDiagonal(Dense a, std::span<const int> blockOrder, double shift) {
    const std::size_t n = a.size();
    // `gamma` becomes the largest diagonal element and `xi` the largest other one, both in size
    // and both before the shift, so the bounds below don't depend on it.
    double gamma = 0, xi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) (i == j ? gamma : xi) = std::max(i == j ? gamma : xi, std::abs(a[i][j]));
    }
    for (std::size_t i = 0; i < n; ++i) a[i][i] += shift;
    const double delta = std::max(1e-6 * std::max(gamma, xi), 1e-6);
    const double betaSquared = std::max({gamma, xi / static_cast<double>(n), 1e-6});
    // Maps a place in the elimination to a row of `a`: with the blocks ordered 2, 0, 1, place 4 is
    // the second row of block 0, so row 1.
    const auto at = [&](std::size_t k) { return 3 * blockOrder[k / 3] + k % 3; };

    std::vector<double> added(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::vector<double>& row = a[at(k)];
        double theta = 0;
        for (std::size_t j = k + 1; j < n; ++j) theta = std::max(theta, std::abs(row[at(j)]));
        // The largest of three: the element's own size, which turns -4 into 4 and so adds 8; a
        // bound that keeps theta² / pivot within `betaSquared`, however small the element; and the
        // floor `delta`.
        const double pivot = std::max({std::abs(row[at(k)]), theta * theta / betaSquared, delta});
        added[at(k)] = pivot - row[at(k)];
        for (std::size_t i = k + 1; i < n; ++i) {
            for (std::size_t j = k + 1; j < n; ++j) a[at(i)][at(j)] -= row[at(i)] * row[at(j)] / pivot;
        }
    }
    return added;
}

/// Checks that the factor solves (matrix + shift·I + E)·z = b, and returns whether it was modified.
bool solvesModifiedSystem(const PcgHessian& matrix, std::mt19937& random, double shift = 0) {
    SparseFactor factor = symbolicFactor(ODRV(matrix));
    modifiedCholeskyFactor(factor, matrix, shift);  // the second run must not see what the first left
    const double largestRaise = modifiedCholeskyFactor(factor, matrix, shift);

    std::vector<Vec3> b(matrix.nRows()), z(b);
    for (double& value : asDoubles(b)) value = std::uniform_real_distribution<double>(-1, 1)(random);
    sparseSolve(factor, b, z);

    Dense dense = denseOf(matrix);
    // `addedDiagonal` works on its own copy and applies the shift itself, so it must get `dense`
    // before the next line shifts it.
    const std::vector<double> added = addedDiagonal(dense, factor.order, shift);
    for (std::size_t i = 0; i < dense.size(); ++i) dense[i][i] += shift;
    const std::span<const double> solution = asConstDoubles(z);
    const double size = std::sqrt(std::inner_product(solution.begin(), solution.end(), solution.begin(), 0.0));
    for (std::size_t i = 0; i < dense.size(); ++i) {
        // The sum starts from added[i]·z[i], which brings in E without altering the matrix.
        const double left =
            std::inner_product(solution.begin(), solution.end(), dense[i].begin(), added[i] * solution[i]);
        EXPECT_NEAR(left, asDoubles(b)[i], 1e-9 * (1 + size)) << "row " << i;
    }
    EXPECT_NEAR(largestRaise, std::ranges::max(added), 1e-9 * (1 + largestRaise));
    return largestRaise > 0;
}

TEST(SparseFactor, SolvesDefiniteSystemsExactlyAndIndefiniteOnesWithTheModifiedDiagonal) {
    const struct {
        int n;
        double density;
    } cases[] = {{1, 0}, {2, 1}, {7, 0}, {20, 0.15}, {40, 1}, {45, 0.3}, {70, 0.04}};
    std::mt19937 random(1);
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.n);
        const auto coupled = [&](int, int) { return std::bernoulli_distribution(shape.density)(random); };
        // With 3n + 5 added, a diagonal element is above 3n + 3, while the sizes of the others in
        // its row sum to less than 3(n - 1) + 4 = 3n + 1. Such dominance makes the matrix positive
        // definite. The last case reaches the same diagonal as -1 + 3n + 6.
        EXPECT_FALSE(solvesModifiedSystem(randomMatrix(shape.n, 3.0 * shape.n + 5, random, coupled), random));
        EXPECT_TRUE(solvesModifiedSystem(randomMatrix(shape.n, -1, random, coupled), random));
        EXPECT_TRUE(solvesModifiedSystem(randomMatrix(shape.n, -4, random, coupled), random, 2.5));
        EXPECT_FALSE(solvesModifiedSystem(randomMatrix(shape.n, -1, random, coupled), random, 3.0 * shape.n + 6));
    }
}

TEST(SparseFactor, TurnsNegativePivotsRoundAndRaisesVanishingOnes) {
    const struct {
        Vec3 diagonal, pivots;
    } cases[] = {{{2, -4, 8}, {2, 4, 8}}, {{0, 0, 0}, {1e-6, 1e-6, 1e-6}}, {{500, 1e-9, 1}, {500, 5e-4, 1}}};
    for (const auto& [diagonal, pivots] : cases) {
        const PcgHessian matrix{{0, 1}, {0}, {{{diagonal.x, 0, 0}, {0, diagonal.y, 0}, {0, 0, diagonal.z}}}};
        SparseFactor factor = symbolicFactor(ODRV(matrix));
        EXPECT_GT(modifiedCholeskyFactor(factor, matrix), 0);
        Vec3 z;
        // The expected pivots serve as the right-hand side, so a correct factor gives ones. In the
        // third case the floor is 1e-6 · 500 = 5e-4, which lifts 1e-9 and leaves 1 alone.
        sparseSolve(factor, {&pivots, 1}, {&z, 1});
        EXPECT_LT(pointDistance(z, {1, 1, 1}), 1e-12);
    }
}

// Eliminates the blocks symbolically: a pivot's remaining neighbours become coupled to one
// another, and the size of its set, which holds the pivot itself through the diagonal block, is
// what its column takes. For a chain 0-1-2, the order 0, 1, 2 counts 2 + 2 + 1 = 5, but starting
// with 1 counts 3 + 2 + 1 = 6.
std::size_t blocksInFactor(const PcgHessian& matrix, const CountedVector<int>& order) {
    std::vector<std::set<int>> graph(order.size());
    forEachPcgElement(matrix, [&](int row, int column, double /*value*/) {
        graph[row / 3].insert(column / 3);
        graph[column / 3].insert(row / 3);
    });
    std::size_t count = 0;
    for (const int pivot : order) {
        // A copy, because the loop below changes the graph, the pivot's own set included.
        const std::set<int> clique = graph[pivot];
        count += clique.size();
        for (const int vertex : clique) {
            graph[vertex].insert(clique.begin(), clique.end());
            graph[vertex].erase(pivot);
        }
    }
    return count;
}

TEST(MinDegreeOrder, EliminatesATreeWithoutFillAndBeatsTheBandOrderOfAGrid) {
    std::mt19937 random(2);
    // Block b hangs from (b - 1) / 3, so 1 to 3 hang from 0. Eliminating leaves first adds
    // nothing, and the factor keeps the matrix's 150 + 149 blocks.
    const PcgHessian tree = randomMatrix(150, 1, random, [](int a, int b) { return a == (b - 1) / 3; });
    EXPECT_EQ(blocksInFactor(tree, minDegreeOrder(tree)), tree.blocks.size());

    constexpr int side = 16;
    const PcgHessian grid = randomMatrix(side * side, 1, random,
                                         [](int a, int b) { return b == a + side || (b == a + 1 && b % side != 0); });
    CountedVector<int> byRows(side * side);
    std::iota(byRows.begin(), byRows.end(), 0);
    const CountedVector<int> order = minDegreeOrder(grid);
    // Has to hold before the counts are compared, as an order that left out a block could count
    // fewer and pass.
    ASSERT_TRUE(std::ranges::is_permutation(order, byRows));
    EXPECT_LT(blocksInFactor(grid, order), 0.6 * blocksInFactor(grid, byRows));
}

}  // namespace
}  // namespace qlmin
