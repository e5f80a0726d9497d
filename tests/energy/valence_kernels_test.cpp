// The valence energies against formulas that can be checked by hand, and at the geometries where they degenerate.
#include <gtest/gtest.h>

#include <numbers>

#include "kernel_rig.h"

namespace qlmin::test {
namespace {

constexpr double degree = std::numbers::pi / 180;
// The vertex is the middle index. noBond leaves the angle without stored bonds, so the tests need
// no stretch terms beside it.
constexpr Angle looseAngle{0, 1, 2, noBond, noBond};
constexpr Dihedral looseDihedral{0, 1, 2, 3, noBond, noBond, noBond};

/// The vertex is atom 1.
std::vector<Vec3> bent(double degrees, double first = 1, double second = 1) {
    // The first arm lies along x and the second is turned from it in the plane; the two factors
    // are the bond lengths.
    return {{first, 0, 0}, {}, second * Vec3{std::cos(degrees * degree), std::sin(degrees * degree), 0}};
}

// The central bond lies on the z axis. Looking along it, atom 0 points to x and atom 3 to the
// given angle, which is therefore the dihedral whatever the heights of the end atoms.
std::vector<Vec3> twisted(double degrees) {
    return {{1, 0, -0.4}, {}, {0, 0, 1.5}, {std::cos(degrees * degree), std::sin(degrees * degree), 1.9}};
}

bool exertsNoForce(const KernelRig& rig) {
    return std::ranges::all_of(rig.gradient, [](Vec3 g) { return vecLength(g) < 1e-6; });
}

TEST(ValenceKernels, StretchesAreQuarticOrHarmonic) {
    KernelRig rig;
    rig.terms.bondAtoms = {{0, 1, 5, 1.4}};
    const std::vector<Vec3> xyz{{}, {1.5, 0, 0}};
    // Stretched by 0.1, the bond costs 3.598 as a harmonic. Counted as quartic, it gets the factor
    // 1 - 0.2 + 0.0233 and costs 2.963.
    EXPECT_NEAR(rig.evaluate(xyz), 0.5 * 143.9325 * 5 * 0.01, 1e-12);
    rig.terms.nQuarticBonds = 1;
    EXPECT_NEAR(rig.evaluate(xyz), 0.5 * 143.9325 * 5 * 0.01 * (1 - 0.2 + 7.0 / 12 * 4 * 0.01), 1e-12);
}

TEST(ValenceKernels, BendAndStretchBendUseTheLengthsOfSwitchedOffBonds) {
    KernelRig rig;
    // Force constants of -5 and 0 add no stretch energy, yet the stretch-bend still needs both
    // lengths: 1.1 - 1.0 = 0.1 and 1.55 - 1.5 = 0.05, together with a bend of 10 degrees.
    rig.terms.bondAtoms = {{0, 1, -5, 1.0}, {1, 2, 0, 1.5}};
    rig.terms.mmffAngleAtoms = {{{0, 1, 2, 0, 1}, 100 * degree, 0.7, 0.3, -0.1}};
    const double bend = 0.021922175 * 0.7 * 100 * (1 - 0.4 * 10 * degree);
    const double stretchBend = 2.5121 * (0.3 * 0.1 - 0.1 * 0.05) * 10;
    EXPECT_NEAR(rig.evaluate(bent(110, 1.1, 1.55)), bend + stretchBend, 1e-8);

    // A bend constant of zero switches off the stretch-bend of that angle as well.
    rig.terms.mmffAngleAtoms[0].ka = 0;
    EXPECT_EQ(rig.evaluate(bent(110, 1.1, 1.55)), 0);
}

TEST(ValenceKernels, OtherBendsFollowTheirForms) {
    KernelRig linear, harmonicForm, well, squarePlanar;
    linear.terms.linearAngleAtoms = {{looseAngle, 0, 0.5, 0, 0}};
    EXPECT_NEAR(linear.evaluate(bent(120)), 143.9325 * 0.5 * 0.5, 1e-10);

    harmonicForm.terms.angleAtoms = {{looseAngle, 100 * degree, 2}};
    EXPECT_NEAR(harmonicForm.evaluate(bent(110)), 0.021922 * 2 * 100, 1e-8);
    // At 180 degrees the angle has no defined direction of bending, so the energy keeps its full
    // 80² while the force must vanish.
    EXPECT_NEAR(harmonicForm.evaluate(bent(180)), 0.021922 * 2 * 6400, 1e-6);
    EXPECT_TRUE(exertsNoForce(harmonicForm));

    well.terms.fourierAngleAtoms = {cosineWell(looseAngle, 2, 120 * degree)};
    // cos 90° - cos 120° is 0.5, squared 0.25, and sin² 120° is 0.75.
    EXPECT_NEAR(well.evaluate(bent(90)), 143.9325 * 2 * 0.25 / (2 * 0.75), 1e-10);

    squarePlanar.terms.fourierAngleAtoms = {{looseAngle, 1, 0, 0, 0, 1}};
    EXPECT_NEAR(squarePlanar.evaluate(bent(120)), 143.9325 * -0.25, 1e-10);
    // The cosine part is -0.25 at 60 degrees as at 120; the 5/8 is an extra that just the narrow
    // angle pays.
    EXPECT_NEAR(squarePlanar.evaluate(bent(60)), 143.9325 * (-0.25 + 5.0 / 8), 1e-10);
}

TEST(ValenceKernels, AStiffCosineWellKeepsItsDigitsNearTheBottom) {
    // A constraint stiffened this far cancels terms of 1e8 kcal/mol in its series. What the well K (cos θ - cos θ0)² /
    // (2 sin² θ0) rises by from its bottom must be left; the bottom itself may carry their rounding.
    KernelRig well;
    constexpr double K = 1e6, theta0 = 100 * degree;
    well.terms.fourierAngleAtoms = {cosineWell(looseAngle, K, theta0)};
    const double bottom = well.evaluate(bent(100));
    // The offsets are in degrees. The smallest raises the energy by about 2.2e-4 kcal/mol, which
    // must be right to about 2e-13, while terms of 1e8 are rounded at about 1e-8.
    for (const double offset : {1e-4, -3e-4, 1e-3}) {
        const double theta = (100 + offset) * degree;
        const double rise = 143.9325 * K * square(std::cos(theta) - std::cos(theta0)) / (2 * square(std::sin(theta0)));
        EXPECT_NEAR(well.evaluate(bent(100 + offset)) - bottom, rise, 1e-9 * rise) << offset;
    }
}

TEST(ValenceKernels, OutOfPlaneFormsMeasureAPyramid) {
    // The centre stands 0.3 Å above an equilateral triangle of circumradius 1.
    const double half = std::sqrt(0.75);
    const std::vector<Vec3> xyz{{1, 0, 0}, {0, 0, 0.3}, {-0.5, half, 0}, {-0.5, -half, 0}};
    KernelRig rig;
    rig.terms.oopAtoms = {{0, 1, 2, 3, noBond, noBond, noBond, 2}};
    // Angle between one bond and the plane of the other two: the bond falls by 0.3 over a length
    // of 1, and that plane by 0.3 over the 0.5 to the opposite edge. By symmetry all three are
    // equal, about 47.7 degrees.
    const double chi = (std::atan(0.3) + std::atan(0.6)) / degree;
    EXPECT_NEAR(rig.evaluate(xyz), 3 * 0.021922175 * 2 * chi * chi, 1e-6);
    rig.wilsonAngles = false;
    // The other form takes the square of the height of the centre above its neighbours, 0.3² =
    // 0.09.
    EXPECT_NEAR(rig.evaluate(xyz), 2 * 0.09, 1e-12);
}

TEST(ValenceKernels, DihedralsHaveTheIupacSign) {
    KernelRig torsion, constraint;
    torsion.terms.torsionAtoms = {{looseDihedral, {1, 2, 3, 4}}};
    torsion.terms.torsionConstSum = 3;
    // The target is stored as an angle together with its cosine and sine. Cosine series are even,
    // so the torsion cannot tell 60 from -60 degrees; this term can, with 0 at the one and 750 at
    // the other.
    constraint.terms.dihedralConsAtoms = {{looseDihedral, 60 * degree, 0.5, std::sqrt(0.75), 500}};
    for (const double degrees : {0.0, 60.0, -60.0, 137.0, 180.0}) {
        const double phi = degrees * degree;
        const double series =
            1 + std::cos(phi) + 2 * (1 - std::cos(2 * phi)) + 3 * (1 + std::cos(3 * phi)) + 4 * (1 + std::cos(4 * phi));
        EXPECT_NEAR(torsion.evaluate(twisted(degrees)), 0.5 * (series + 3), 1e-12);
        EXPECT_NEAR(constraint.evaluate(twisted(degrees)), 500 * (1 - std::cos(phi - 60 * degree)), 1e-10);
    }
}

TEST(ValenceKernels, CollinearAtomsGiveAConstantAndNoForce) {
    const std::vector<Vec3> line{{0, 0, -1}, {}, {0, 0, 1.5}, {0, 0, 2.5}};
    KernelRig rig;
    rig.terms.torsionAtoms = {{looseDihedral, {1, 2, 3, 4}}};
    rig.terms.dihedralConsAtoms = {{looseDihedral, 0, 1, 0, 500}};
    rig.terms.oopAtoms = {{0, 1, 2, 3, noBond, noBond, noBond, 2}};
    for (const bool wilsonAngles : {true, false}) {
        rig.wilsonAngles = wilsonAngles;
        // With the dihedral undefined, each cosine counts as zero: the torsion leaves (1 + 2 + 3 +
        // 4) / 2 = 5, the constraint its 500, and the out-of-plane term nothing.
        EXPECT_EQ(rig.evaluate(line), 505);
        EXPECT_TRUE(exertsNoForce(rig));
        for (const Mat3& block : rig.hessian.hessValues) EXPECT_EQ(trace(block), 0);
    }
}

}  // namespace
}  // namespace qlmin::test
