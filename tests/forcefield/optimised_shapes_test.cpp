// Optimisations under the general force fields end in shapes that a chemist recognises.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <numbers>

#include "common/fixtures.h"
#include "forcefield/sandwich.h"
#include "support/constants.h"
#include "support/elements.h"
#include "support/key_flags.h"

namespace qlmin::test {
namespace {

// Optimises distorted models and drug-like molecules under several force fields, then judges the
// final coordinates by angles, distances and bond lengths. The parameter of each fixture is the
// force field's keyword, so a test body runs once for every field listed at its INSTANTIATE line.
// The models are jiggled from a fixed seed, which gives the optimiser the same imperfect start
// each time. Atom indices matter throughout: the centre is atom 0, and the order in which
// bipyramid() and ferrocene() add atoms decides what the tests measure.
app::Atom atomAt(int element, Vec3 p) { return {element, {p.x, p.y, p.z}}; }

// The angle is given in whole turns: 0.25 turns at radius 1.6 is the point (0, 1.6, z).
Vec3 onCircle(double radius, double turns, double z) {
    return {radius * std::cos(2 * std::numbers::pi * turns), radius * std::sin(2 * std::numbers::pi * turns), z};
}

/// Fluorines on both poles of the central atom and round its equator, slightly out of place.
Structure bipyramid(int centre, int nEquatorial) {
    // The poles start at unequal distances, 1.7 and 1.5, and take indices 1 and 2; the equator
    // starts at 3.
    Structure result{
        "bipyramid", {atomAt(centre, {}), atomAt(Element::F, {0, 0, 1.7}), atomAt(Element::F, {0, 0, -1.5})}, {}, {}};
    // The factor 1.0 forces a floating division. In integers i / nEquatorial would be 0 for each i
    // and stack all the fluorines on one spot.
    for (int i = 0; i < nEquatorial; ++i)
        result.atoms.push_back(atomAt(Element::F, onCircle(1.6, 1.0 * i / nEquatorial, 0)));
    for (int i = 1; i < std::ssize(result.atoms); ++i) result.bonds.push_back({0, i, QLMIN_BOND_SINGLE});
    std::mt19937 random(5);
    return jiggled(result, 0.03, random);
}

// In ferrocene() the iron is atom 0 and the first point atom 1; five carbon-hydrogen pairs fill 2
// to 11, which leaves 12 for the second point.
constexpr std::array ligandPoints{1, 12};

Structure dentedFerrocene() {
    std::mt19937 random(5);
    return jiggled(ferrocene(), 0.03, random);
}

double degreesAt(std::span<const Vec3> xyz, int i, int j, int k) {
    return bondAngle(xyz[i], xyz[j], xyz[k]) * degreesPerRadian;
}

class OptimisedShape : public testing::TestWithParam<std::string> {
protected:
    static std::string keywords() { return GetParam() + " OPT NOSYMTRY"; }

    /// How many of the angles at the centre round to each number of degrees.
    static std::map<long, int> optimisedAngles(const Structure& structure) {
        TestMolecule subject(structure, keywords());
        // This has to be an EXPECT, as a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_EQ(subject.run(), QLMIN_SUCCESS);
        std::map<long, int> counts;
        for (int i = 1; i < subject->nAtoms; ++i) {
            // With k below i each pair counts once. Rounding accepts up to half a degree either
            // way: 89.6 counts as 90, while 89.4 adds a key of 89 and makes the maps differ.
            for (int k = 1; k < i; ++k) ++counts[std::lround(degreesAt(subject.coordinates(), i, 0, k))];
        }
        return counts;
    }
};

TEST_P(OptimisedShape, IsATrigonalBipyramidForFiveBonds) {
    // Two poles times three equatorial atoms give the 6 right angles, the equator gives 3 of 120,
    // and the poles face each other once.
    EXPECT_EQ(optimisedAngles(bipyramid(Element::P, 3)), (std::map<long, int>{{90, 6}, {120, 3}, {180, 1}}));
}

TEST_P(OptimisedShape, IsAnOctahedronForSixBonds) {
    // The poles make 2 * 4 right angles with the equator, and neighbours on the equator make 4
    // more. The three straight ones are the three axes.
    EXPECT_EQ(optimisedAngles(bipyramid(Element::S, 4)), (std::map<long, int>{{90, 12}, {180, 3}}));
}

TEST_P(OptimisedShape, IsASandwichForFerrocene) {
    TestMolecule subject(dentedFerrocene(), keywords());
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const auto xyz = subject.coordinates();
    EXPECT_NEAR(degreesAt(xyz, ligandPoints[0], 0, ligandPoints[1]), 180, 2);
    for (const int point : ligandPoints) {
        // A hydrogen follows each carbon, hence the step of 2. The remainder closes the ring, so
        // carbon(5) is carbon(0) again.
        const auto carbon = [&](int i) { return xyz[point + 1 + 2 * (i % 5)]; };
        // The centroid is worked out from the carbons, so the ring is judged without its ligand
        // point.
        const Vec3 centroid = (carbon(0) + carbon(1) + carbon(2) + carbon(3) + carbon(4)) / 5;
        const Vec3 axis = centroid - xyz[0];
        for (int i = 0; i < 5; ++i) {
            // Gas electron diffraction gives Fe-C 2.06 Å and C-C 1.44 Å; every force field here only estimates them.
            EXPECT_NEAR(pointDistance(xyz[0], carbon(i)) / 2.06, 1, 0.1);
            EXPECT_NEAR(pointDistance(carbon(i), carbon(i + 1)) / 1.44, 1, 0.1);
            // A right angle to the axis puts the carbon in the plane across it. The hydrogens
            // below have more room to tilt out of that plane.
            EXPECT_NEAR(vecAngle(axis, carbon(i) - centroid) * degreesPerRadian, 90, 4);
            EXPECT_NEAR(vecAngle(axis, xyz[point + 2 + 2 * i] - carbon(i)) * degreesPerRadian, 90, 15);
        }
    }
}

TEST(Ferrocene, HasTheSameSybylEnergyAfterMmff94HasAddedItsEtaBonds) {
    TestMolecule subject(dentedFerrocene(), "MMFF94 NOOPT NOSYMTRY");
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    chooseForceField(subject->keyFlags, ForceField::Sybyl);
    // The terms in place are those of MMFF94, so the next run has to build them anew for SYBYL.
    // Its energy must equal that of a molecule that never saw MMFF94.
    subject->needsSetup = 1;
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    EXPECT_NEAR(subject->finalEnergy, singlePoint(subject.structure(), "SYBYL"), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(, OptimisedShape, testing::Values("MMFF94", "SYBYL", "XONLY"),
                         [](const auto& field) { return field.param; });

/// Single-bond covalent radii: Cordero et al., Dalton Trans. 2832 (2008).
bool hasSaneBonds(const Structure& structure, std::span<const Vec3> xyz) {
    static const std::map<int, double> radius{{1, 0.31},  {6, 0.76},  {7, 0.71},  {8, 0.66},  {9, 0.57},
                                              {15, 1.07}, {16, 1.05}, {17, 1.02}, {35, 1.20}, {53, 1.39}};
    return std::ranges::all_of(structure.bonds, [&](const app::Bond& bond) {
        const double single =
            radius.at(structure.atoms[bond.from].atomicNumber) + radius.at(structure.atoms[bond.to].atomicNumber);
        const double ratio = pointDistance(xyz[bond.from], xyz[bond.to]) / single;
        // For two carbons the sum of radii is 1.52, which allows 1.14 to 1.75 Å; a triple bond of
        // 1.20 still passes at a ratio of 0.79. An element outside the table makes at() throw.
        return ratio > 0.75 && ratio < 1.15;
    });
}

class DrugLikeMolecules : public testing::TestWithParam<std::string> {};

TEST_P(DrugLikeMolecules, OptimiseToSaneBondLengths) {
    SKIP_WITHOUT_VALIDATION_DATA();
    const std::vector<Structure> drugs = validationMolecules("druglike.sdf");
    const auto nSane = std::ranges::count_if(drugs, [](const Structure& drug) {
        TestMolecule subject(drug, GetParam() + " OPT");
        // A failed run counts as not sane and its coordinates are not looked at, so one bad
        // molecule doesn't end the test.
        return subject.run() == QLMIN_SUCCESS && hasSaneBonds(drug, subject.coordinates());
    });
    RecordProperty("sane", static_cast<int>(nSane));
    // Multiplying instead of dividing keeps the 95 % limit exact in integers: 19 of 20 gives 1900
    // against 1900 and passes.
    EXPECT_GE(100 * nSane, 95 * std::ssize(drugs));
}

INSTANTIATE_TEST_SUITE_P(, DrugLikeMolecules, testing::Values("SYBYL", "XONLY", "MMFFUB"),
                         [](const auto& field) { return field.param; });

}  // namespace
}  // namespace qlmin::test
