// Measured angles, and the small linear algebra that goes through LAPACK.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "support/lapack.h"
#include "support/vec3.h"

// Compares angles, positivePart and the linear solver with results that are known beforehand or
// found in another way. withEigenvalues builds matrices whose positive part is known,
// positivePartByDsyev computes it through dsyev_, and largestGap measures the difference. The last
// two arguments of dsyev_ are the string lengths that Fortran expects after the visible ones.
extern "C" void dsyev_(const char* job, const char* triangle, const int32_t* n, double* a, const int32_t* lda,
                       double* values, double* work, const int32_t* workSize, int32_t* info, std::size_t jobLength,
                       std::size_t triangleLength);

namespace qlmin {
namespace {

TEST(Geometry, NormalisesAnyLengthButNone) {
    Vec3 huge{3e200, 4e200, 0};
    // The squares, 9e400 and 1.6e401, are beyond a double, so the vector has to be scaled before
    // its length of 5e200 can be taken.
    EXPECT_TRUE(vecNormalize(huge));
    EXPECT_LT(pointDistance(huge, {0.6, 0.8, 0}), 1e-15);
    Vec3 tiny{1e-13, 0, 0};
    // A vector too short to give a direction is refused and also set to zero, so its old value
    // does not survive the call.
    EXPECT_FALSE(vecNormalize(tiny));
    EXPECT_EQ(tiny, Vec3());
}

TEST(Geometry, AnglesKeepTheirSignAndTheirDigits) {
    // An arc cosine would lose the small angles: the cosine of 1e-9 rounds to 1, which gives back
    // 0.
    for (const double angle : {-3.0, -std::numbers::pi / 2, 1e-9, 2.0, std::numbers::pi - 1e-9}) {
        const Vec3 turned{std::cos(angle), std::sin(angle), 0};
        // The axis is z and the first arm points along x, so the fourth point's turn about z is
        // the dihedral angle itself, sign included.
        EXPECT_NEAR(dihedralAngle({1, 0, -1}, {}, {0, 0, 1}, turned + Vec3{0, 0, 2}), angle, 1e-14);
        EXPECT_NEAR(bondAngle({2, 0, 0}, {}, turned), std::abs(angle), 1e-14);
    }
}

/// Q·diag(λ)·Qᵀ for an orthonormal Q.
Mat3 withEigenvalues(const Mat3& q, Vec3 lambda) {
    Mat3 sum;
    // The eigenvectors are the columns of q, so each one is gathered from the three rows.
    for (const int k : {0, 1, 2}) sum += lambda[k] * outer(Vec3{q.x[k], q.y[k], q.z[k]}, Vec3{q.x[k], q.y[k], q.z[k]});
    return sum;
}

/// The largest difference of two matrices' entries, without squares that could overflow.
double largestGap(const Mat3& a, const Mat3& b) {
    double gap = 0;
    for (const int i : {0, 1, 2}) {
        for (const int j : {0, 1, 2}) gap = std::max(gap, std::abs(a[i][j] - b[i][j]));
    }
    return gap;
}

TEST(Geometry, PositivePartKeepsThePositiveEigenvaluesAtAnyScale) {
    const double c = std::cos(0.7), s = std::sin(0.7), t = std::cos(1.9), u = std::sin(1.9);
    // A product of two rotations is orthonormal. It tilts the eigenvectors away from the axes, so
    // the matrices get entries off the diagonal.
    const Mat3 turn = Mat3{{c, -s, 0}, {s, c, 0}, {0, 0, 1}} * Mat3{{1, 0, 0}, {0, t, -u}, {0, u, t}};
    // The spectra have from three down to no positive values, and some repeat a value, where the
    // eigenvectors are not unique.
    const std::array<Vec3, 8> spectra{{{3, 2, 1},
                                       {-3, 2, 1},
                                       {-3, -2, 1},
                                       {-3, -2, -1},
                                       {-2, -2, 5},
                                       {-4, 1e-9, 1e-9},
                                       {-1e-3, 700, 700},
                                       {0, 0, 0}}};
    // The closed form squares the entries: without scaling, 1e160 overflows and 1e-160 underflows.
    for (const double size : {1.0, 1e160, 1e-160, 1e300, 1e-300}) {
        for (const Vec3 unscaled : spectra) {
            const Vec3 lambda = size * unscaled;
            const Mat3 clipped = positivePart(withEigenvalues(turn, lambda));
            const Mat3 expected =
                withEigenvalues(turn, {std::max(lambda.x, 0.0), std::max(lambda.y, 0.0), std::max(lambda.z, 0.0)});
            const double scale = std::max({std::abs(lambda.x), std::abs(lambda.y), std::abs(lambda.z)});
            // The tolerance follows the largest eigenvalue. For the spectrum of zeros it is 0, so
            // the result must then match exactly.
            EXPECT_LE(largestGap(clipped, expected), 1e-8 * scale) << size;
        }
    }
    EXPECT_EQ(positivePart(scaledIdentity(-2))[0], Vec3());
}

/// The positive part from LAPACK's symmetric eigensolver.
Mat3 positivePartByDsyev(const Mat3& a) {
    // LAPACK stores matrices by columns. On return this array holds the eigenvectors, one to a
    // column, so vector k starts at 3k.
    std::array<double, 9> vectors{a.x.x, a.y.x, a.z.x, a.x.y, a.y.y, a.z.y, a.x.z, a.y.z, a.z.z};
    std::array<double, 3> values{};
    std::array<double, 64> work{};
    const int32_t n = 3, workSize = work.size();
    int32_t info = 0;
    dsyev_("V", "U", &n, vectors.data(), &n, values.data(), work.data(), &workSize, &info, 1, 1);
    EXPECT_EQ(info, 0);
    Mat3 sum;
    for (const int k : {0, 1, 2}) {
        const Vec3 v{vectors[3 * k], vectors[3 * k + 1], vectors[3 * k + 2]};
        if (values[k] > 0) sum += values[k] * outer(v, v);
    }
    return sum;
}

TEST(Geometry, PositivePartAgreesWithLapackOnRandomMatricesOfAnySize) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> entry(-1, 1);
    for (const double size : {1.0, 1e155, 1e-155, 1e300, 1e-300}) {
        for (int trial = 0; trial < 50; ++trial) {
            Mat3 a;
            for (const int i : {0, 1, 2}) {
                // Each entry is drawn once and mirrored: dsyev_ is told to read the upper
                // triangle, and positivePart must see the same symmetric matrix.
                for (int j = i; j < 3; ++j) a[i][j] = a[j][i] = size * entry(random);
            }
            EXPECT_LE(largestGap(positivePart(a), positivePartByDsyev(a)), 1e-8 * size) << size << " trial " << trial;
        }
    }
}

// The zero in the first place forces a row exchange during elimination, and the lack of symmetry
// exposes a mix-up of rows and columns.
constexpr Mat3 lopsided{{0, 2, 1}, {3, -1, 4}, {5, 6, -2}};

TEST(Lapack, SolvesRowMajorSystems) {
    const std::array solutions{Vec3{1, 2, 3}, Vec3{-4, 0, 0.5}};
    std::array sides{lopsided * solutions[0], lopsided * solutions[1]};
    // Both right-hand sides are solved in one call and overwritten: 7, 13, 11 turns into 1, 2, 3.
    ASSERT_TRUE(solveLinear(lopsided, sides));
    for (const int k : {0, 1}) EXPECT_LT(pointDistance(sides[k], solutions[k]), 1e-14);
    // This matrix has rank one. Its powers of two leave exact zeros in the elimination, so
    // rounding cannot hide that it is singular.
    EXPECT_FALSE(solveLinear(outer({1, 2, 4}, {1, 1, 1}), sides));
}

TEST(Lapack, MultipliesFromTheRight) {
    std::array<double, 9> matrix{1, 2, 3, 4, 5, 6, 7, 8, 10};
    const std::array<double, 9> factor{0, 2, 1, 3, -1, 4, 5, 6, -2};
    const Mat3 expected = asMatrix(matrix.data()) * asMatrix(factor.data());
    // The first entry shows the order: matrix times factor gives 0 + 6 + 15 = 21, the reverse
    // would give 15.
    multiplyInPlace(matrix, factor);
    for (const int row : {0, 1, 2}) EXPECT_EQ(asMatrix(matrix.data())[row], expected[row]);
}

}  // namespace
}  // namespace qlmin
