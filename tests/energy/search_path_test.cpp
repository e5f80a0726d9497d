// The curved path of the line search, and the slope along it.
#include "energy/search_path.h"

#include <gtest/gtest.h>

#include <array>

#include "common/variable_point.h"

namespace qlmin::test {
namespace {

// Compares calgdp with the central difference of the energy along the path that moveAtoms follows,
// for all atoms free, for a partial selection and for a molecule run without NOSYMTRY.
TEST(SearchPath, SlopeMatchesFiniteDifferencesAlongThePath) {
    std::mt19937 random(1);
    const VariablePoint points[] = {
        {molecule("butanol"), "MMFF94 NOSYMTRY"},
        {molecule("butanol"), "MMFF94 NOSYMTRY PARTIAL", {0, 2, 4}},
        {molecule("ethane"), "MMFF94"},
    };
    for (const VariablePoint& point : points) {
        const VariableMap& map = point.ctx().variables;
        const std::vector<Vec3> p = point.randomDirection(random, 0.3);
        std::vector<Vec3> x = point.x, g = point.g;
        // Leaves the atoms of this step in x and their gradient in g, and calgdp reads both.
        const auto energyAt = [&](double step) {
            moveAtoms(map, x, point.x, step, p);
            return point.evaluate(x, g);
        };
        // At the last step some atoms have swung as far as they may.
        for (const double step : {0.0, 0.3, 1.0, 4.0}) {
            constexpr double h = 1e-6;
            const double expected = (energyAt(step + h) - energyAt(step - h)) / (2 * h);
            // The two displaced evaluations left x and g beside the step, so they are brought back
            // to it before the slope is taken.
            energyAt(step);
            EXPECT_NEAR(calgdp(map, g, p, point.x, x), expected, 1e-6 * (1 + std::abs(expected))) << step;
        }
    }
}

TEST(SearchPath, TerminalAtomFollowsItsAnchorAndSwingsAboutIt) {
    // Atom 0 is terminal and hangs on atom 1, which moves freely. The anchor starts at the origin
    // and the step is 1, so each velocity is also a displacement. The velocity relative to the
    // anchor splits in two: the part along the bond stretches it, the part across it turns it.
    // Across a bond of length 2, a velocity of 1 turns by 0.5 radian, while 50 would turn by 25
    // and is held at 1.4. On top of its anchor an atom has no bond direction and moves straight.
    VariableMap map;
    map.nVariableAtoms = 2;
    map.crdMap = {{CoordClass::Terminal, 0, 1}, {CoordClass::Free, 1}};
    const struct {
        const char* name;
        Vec3 start, velocity, anchorVelocity, end;
    } cases[] = {
        {"translation", {2, 0, 0}, {1, 2, 3}, {1, 2, 3}, {3, 2, 3}},
        {"stretch", {2, 0, 0}, {0.5, 0, 0}, {}, {2.5, 0, 0}},
        {"swing", {2, 0, 0}, {0, 1, 0}, {}, {2 * std::cos(0.5), 2 * std::sin(0.5), 0}},
        {"largest swing", {2, 0, 0}, {0, 0, 50}, {}, {2 * std::cos(1.4), 0, 2 * std::sin(1.4)}},
        {"on top of the anchor", {}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        std::array<Vec3, 2> x;
        moveAtoms(map, x, std::array{c.start, Vec3{}}, 1, std::array{c.velocity, c.anchorVelocity});
        EXPECT_LT(pointDistance(x[0], c.end), 1e-12) << c.name;
        EXPECT_EQ(x[1], c.anchorVelocity) << c.name;
    }
}

}  // namespace
}  // namespace qlmin::test
