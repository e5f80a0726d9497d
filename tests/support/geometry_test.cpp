// Measured angles, and the small linear algebra that goes through LAPACK.
#include <gtest/gtest.h>

#include <array>
#include <numbers>

#include "support/lapack.h"
#include "support/vec3.h"

namespace qlmin {
namespace {

TEST(Geometry, NormalisesAnyLengthButNone) {
    Vec3 huge{3e200, 4e200, 0};
    EXPECT_TRUE(vecNormalize(huge));
    EXPECT_LT(pointDistance(huge, {0.6, 0.8, 0}), 1e-15);
    Vec3 tiny{1e-13, 0, 0};
    EXPECT_FALSE(vecNormalize(tiny));
    EXPECT_EQ(tiny, Vec3());
}

TEST(Geometry, AnglesKeepTheirSignAndTheirDigits) {
    for (const double angle : {-3.0, -std::numbers::pi / 2, 1e-9, 2.0, std::numbers::pi - 1e-9}) {
        const Vec3 turned{std::cos(angle), std::sin(angle), 0};
        EXPECT_NEAR(dihedralAngle({1, 0, -1}, {}, {0, 0, 1}, turned + Vec3{0, 0, 2}), angle, 1e-14);
        EXPECT_NEAR(bondAngle({2, 0, 0}, {}, turned), std::abs(angle), 1e-14);
    }
}

/// Q·diag(λ)·Qᵀ for an orthonormal Q.
Mat3 withEigenvalues(const Mat3& q, Vec3 lambda) {
    Mat3 sum;
    for (const int k : {0, 1, 2}) sum += lambda[k] * outer(Vec3{q.x[k], q.y[k], q.z[k]}, Vec3{q.x[k], q.y[k], q.z[k]});
    return sum;
}

TEST(Geometry, PositivePartKeepsThePositiveEigenvalues) {
    const double c = std::cos(0.7), s = std::sin(0.7), t = std::cos(1.9), u = std::sin(1.9);
    const Mat3 turn = Mat3{{c, -s, 0}, {s, c, 0}, {0, 0, 1}} * Mat3{{1, 0, 0}, {0, t, -u}, {0, u, t}};
    const std::array<Vec3, 8> spectra{{{3, 2, 1},
                                       {-3, 2, 1},
                                       {-3, -2, 1},
                                       {-3, -2, -1},
                                       {-2, -2, 5},
                                       {-4, 1e-9, 1e-9},
                                       {-1e-3, 700, 700},
                                       {0, 0, 0}}};
    for (const Vec3 lambda : spectra) {
        const Mat3 clipped = positivePart(withEigenvalues(turn, lambda));
        const Mat3 expected =
            withEigenvalues(turn, {std::max(lambda.x, 0.0), std::max(lambda.y, 0.0), std::max(lambda.z, 0.0)});
        const double scale = std::max({std::abs(lambda.x), std::abs(lambda.y), std::abs(lambda.z)});
        for (const int row : {0, 1, 2}) EXPECT_LE(pointDistance(clipped[row], expected[row]), 1e-8 * scale);
    }
    EXPECT_EQ(positivePart(scaledIdentity(-2))[0], Vec3());
}

constexpr Mat3 lopsided{{0, 2, 1}, {3, -1, 4}, {5, 6, -2}};

TEST(Lapack, SolvesRowMajorSystems) {
    const std::array solutions{Vec3{1, 2, 3}, Vec3{-4, 0, 0.5}};
    std::array sides{lopsided * solutions[0], lopsided * solutions[1]};
    ASSERT_TRUE(solveLinear(lopsided, sides));
    for (const int k : {0, 1}) EXPECT_LT(pointDistance(sides[k], solutions[k]), 1e-14);
    EXPECT_FALSE(solveLinear(outer({1, 2, 4}, {1, 1, 1}), sides));
}

TEST(Lapack, MultipliesFromTheRight) {
    std::array<double, 9> matrix{1, 2, 3, 4, 5, 6, 7, 8, 10};
    const std::array<double, 9> factor{0, 2, 1, 3, -1, 4, 5, 6, -2};
    const Mat3 expected = asMatrix(matrix.data()) * asMatrix(factor.data());
    multiplyInPlace(matrix, factor);
    for (const int row : {0, 1, 2}) EXPECT_EQ(asMatrix(matrix.data())[row], expected[row]);
}

}  // namespace
}  // namespace qlmin
