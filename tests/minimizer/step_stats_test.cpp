// The measures of a step, and the rigid motions that are taken out of it.
#include "minimizer/step_stats.h"

#include <gtest/gtest.h>

#include "common/variable_point.h"
#include "minimizer/rigid_motion.h"
#include "support/constants.h"

namespace qlmin::test {
namespace {

TEST(GeometryChange, SeesAStretchAndABendButNoRigidMotion) {
    VariablePoint point(molecule("water"), "MMFF94 NOSYMTRY");
    const auto changeAt = [&](Vec3 first, Vec3 second, Vec3 oxygen) {
        point.evaluate(std::vector{oxygen + first, oxygen + second, oxygen}, point.g);  // terminal atoms come first
        return geometryChangeStats(point.ctx());
    };
    changeAt({1, 0, 0}, {0, 1, 0}, {});

    const GeometryChange moved = changeAt({0, 0, 1}, {1, 0, 0}, {5, 6, 7});
    EXPECT_NEAR(moved.distance.max, 0, 1e-12);
    EXPECT_NEAR(moved.angle.max, 0, 1e-12);

    const GeometryChange stretched = changeAt({1.5, 0, 0}, {0, 1, 0}, {});
    EXPECT_NEAR(stretched.distance.max, 0.5, 1e-12);
    EXPECT_NEAR(stretched.distance.rms, std::hypot(0.5, std::hypot(1.5, 1) - std::sqrt(2)) / std::sqrt(3), 1e-12);

    const double bend = 20 / degreesPerRadian;
    EXPECT_NEAR(changeAt({1.5, 0, 0}, {std::sin(bend), std::cos(bend), 0}, {}).angle.max, 20, 1e-7);
}

TEST(RigidMotion, ProjectionLeavesNoMomentumEvenInALinearMolecule) {
    const std::vector<Vec3> bent{{1, 2, 3}, {2, 2, 3.5}, {0, 1, 1}, {4, 0, 2}};
    const std::vector<Vec3> linear{{1, 2, 3}, {1.3, 2.7, 4.1}, {1.9, 4.1, 6.3}, {0.7, 1.3, 1.9}};
    for (const std::vector<Vec3>& x : {bent, linear}) {
        // Breathing is an internal motion, and must come through unchanged.
        const RigidBody body = rigidBodyOf(x);
        std::vector<Vec3> v;
        for (const Vec3 point : x)
            v.push_back((point - body.centre) + Vec3{1, -2, 3} + vecCross({0.3, 0.1, -0.2}, point));
        projectRigidMotion(body, x, v);
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_LT(pointDistance(v[i], x[i] - body.centre), 1e-9);
    }
}

TEST(RigidMotion, ProjectionInAPeriodicBoxRemovesTheTranslationAlone) {
    const std::vector<Vec3> x{{1, 2, 3}, {2, 2, 3.5}, {0, 1, 1}, {4, 0, 2}};
    const RigidBody body = rigidBodyOf(x, /*turnsFreely=*/false);
    std::vector<Vec3> v;
    for (const Vec3 point : x) v.push_back((point - body.centre) + Vec3{1, -2, 3} + vecCross({0.3, 0.1, -0.2}, point));
    const std::vector<Vec3> before = v;
    projectRigidMotion(body, x, v);
    Vec3 momentum;
    for (const Vec3 move : v) momentum += move;
    EXPECT_LT(vecLength(momentum), 1e-12);
    // What was taken away is the same for every atom, so the turn and the breathing are left as they were.
    for (std::size_t i = 1; i < x.size(); ++i) EXPECT_LT(pointDistance(before[i] - v[i], before[0] - v[0]), 1e-12);
}

}  // namespace
}  // namespace qlmin::test
