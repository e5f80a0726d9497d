// The inner loop's preconditioner, and what it keeps from one loop to the next.
#include "minimizer/pcg_direction.h"

#include <gtest/gtest.h>

#include <random>

#include "common/variable_point.h"
#include "energy/pcg_hessian.h"
#include "minimizer/curvature_pairs.h"
#include "minimizer/sparse_factor.h"
#include "minimizer/step_stats.h"

namespace qlmin::test {
namespace {

double dotOf(std::span<const Vec3> a, std::span<const Vec3> b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += vecDot(a[i], b[i]);
    return sum;
}

std::vector<Vec3> randomVectors(std::size_t n, std::mt19937& random) {
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<Vec3> v(n);
    for (Vec3& each : v) each = {value(random), value(random), value(random)};
    return v;
}

TEST(CurvaturePairs, UpdateSymmetricallyAndMeetTheNewestSecantCondition) {
    // A dense symmetric positive definite matrix A of 4 atoms, pairs (s, A·s), and M⁻¹ a positive diagonal.
    constexpr std::size_t nAtoms = 4, n = 3 * nAtoms;
    std::mt19937 random(3);
    std::vector<std::vector<double>> a(n, std::vector<double>(n));
    const std::vector<Vec3> root = randomVectors(n * nAtoms, random);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t k = 0; k < nAtoms; ++k) a[i][j] += vecDot(root[i * nAtoms + k], root[j * nAtoms + k]);
        }
        a[i][i] += 0.1;
    }
    const auto times = [&](std::span<const Vec3> v) {
        std::vector<Vec3> product(nAtoms);
        const std::span<const double> in = asConstDoubles(v);
        const std::span<double> out = asDoubles(std::span(product));
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) out[i] += a[i][j] * in[j];
        }
        return product;
    };
    const auto solve = [](std::span<const Vec3> q, std::span<Vec3> z) {
        for (std::size_t i = 0; i < q.size(); ++i) z[i] = (1.0 + static_cast<double>(i)) * q[i];
    };

    constexpr int capacity = 3;
    CurvaturePairs pairs(nAtoms, capacity);
    for (int added = 1; added <= capacity + 2; ++added) {
        const std::vector<Vec3> s = randomVectors(nAtoms, random), y = times(s);
        pairs.add(s, y, dotOf(s, y), [](std::span<Vec3> /*product*/) {});
        EXPECT_EQ(pairs.size(), std::min(added, capacity));

        std::vector<Vec3> image(nAtoms);
        pairs.apply(y, image, solve);
        for (std::size_t i = 0; i < nAtoms; ++i) {
            EXPECT_NEAR(image[i].x, s[i].x, 1e-12);
            EXPECT_NEAR(image[i].y, s[i].y, 1e-12);
            EXPECT_NEAR(image[i].z, s[i].z, 1e-12);
        }
        const std::vector<Vec3> u = randomVectors(nAtoms, random), v = randomVectors(nAtoms, random);
        std::vector<Vec3> pu(nAtoms), pv(nAtoms);
        pairs.apply(u, pu, solve);
        pairs.apply(v, pv, solve);
        EXPECT_NEAR(dotOf(u, pv), dotOf(v, pu), 1e-12 * std::abs(dotOf(u, pv)) + 1e-14);
        EXPECT_GT(dotOf(u, pu), 0);
    }
    pairs.clear();
    EXPECT_TRUE(pairs.empty());
}

/// The Newton system of a point, preconditioned as the minimizer does it, solved by the inner loop.
struct NewtonSystem {
    explicit NewtonSystem(const Structure& structure) : point(structure, "MMFF94 NOSYMTRY"), work(point.ctx()) {
        buildPcgPattern(point.ctx().pcg, point.ctx());
        fillPcgValues(point.ctx().pcg, point.ctx());
        work.factor = symbolicFactor(ODRV(point.ctx().pcg));
        p.resize(point.x.size());
    }

    DirectionResult solve(InnerDepth depth) {
        const std::size_t n = point.ctx().variables.nVariableAtoms;
        return pcgDirection(point.ctx(), std::span(point.x).first(n), std::span(point.g).first(n),
                            std::span(p).first(n), false, depth, work);
    }

    VariablePoint point;
    DirectionWork work;
    std::vector<Vec3> p;
};

TEST(InnerLoop, StartsTheNextNewtonStepWithTheCurvatureThatItMet) {
    // At a minimum the model curves upwards, and the loop runs until its steps gain little. Given the same system
    // again, it knows the directions that it found the first time from the start, and each step gains more. The
    // minimum must have no direction so soft that the pairs would stretch the first step too far, for then the loop
    // goes without them: both minima that the optimiser finds for the decapeptide have one.
    TestMolecule relaxing(molecule("celecoxib"), "MMFF94 OPT NOSYMTRY SIMPLE_MIN");
    ASSERT_EQ(relaxing.run(), QLMIN_SUCCESS);
    NewtonSystem system(relaxing.structure());

    const DirectionResult first = system.solve(InnerDepth::Standard);
    ASSERT_EQ(first.exit, InnerExit::Truncated);
    const DirectionResult second = system.solve(InnerDepth::Standard);
    EXPECT_EQ(second.exit, InnerExit::Truncated);
    EXPECT_LT(second.iterations, first.iterations);
    EXPECT_LT(second.modelChange / second.iterations, first.modelChange / first.iterations);
}

TEST(InnerLoop, SolvesTheNewtonSystemOfADeepStageCloselyBeforeItsGainsMayEndIt) {
    // Near a minimum the soft directions each gain less than the stiff ones before them, and judged by the gains alone
    // the loop ends with much of the gradient unresolved; a deep stage goes on.
    TestMolecule relaxing(molecule("decapeptide"), "MMFF94 OPT NOSYMTRY SIMPLE_MIN");
    ASSERT_EQ(relaxing.run(), QLMIN_SUCCESS);
    const DirectionResult standard = NewtonSystem(relaxing.structure()).solve(InnerDepth::Standard);
    const DirectionResult deep = NewtonSystem(relaxing.structure()).solve(InnerDepth::Deep);
    ASSERT_EQ(standard.exit, InnerExit::Truncated);
    EXPECT_GT(standard.relativeResidual, 0.03);
    EXPECT_GT(deep.iterations, standard.iterations);
    EXPECT_LT(deep.relativeResidual, standard.relativeResidual);
    if (deep.exit == InnerExit::Truncated) {
        EXPECT_LE(deep.relativeResidual, 0.03);
    }
}

TEST(InnerLoop, EndsWhereTheLineSearchCanReachNoFurther) {
    // Stretching the chain uniformly strains its bonds and none of its angles, and the Newton step draws the ends in;
    // by 20 % it takes them further than the line search takes any atom, and the loop ends on that boundary, downhill.
    for (const double stretch : {1.05, 1.2}) {
        SCOPED_TRACE(stretch);
        Structure stretched = molecule("hexadecanol");
        for (app::Atom& atom : stretched.atoms) {
            for (double& coordinate : atom.position) coordinate *= stretch;
        }
        NewtonSystem system(stretched);
        const DirectionResult result = system.solve(InnerDepth::Standard);
        const double largest = gradientStats(system.p).maxAtom;
        EXPECT_EQ(result.exit, InnerExit::Truncated);
        EXPECT_LT(result.modelChange, 0);
        EXPECT_LT(dotOf(system.point.g, system.p), 0);
        if (stretch < 1.1) {
            EXPECT_LT(largest, searchReach);
        } else {
            EXPECT_NEAR(largest, searchReach, 1e-12);
        }
    }
}

}  // namespace
}  // namespace qlmin::test
