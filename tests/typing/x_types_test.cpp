// X-types, and that those of earlier molecules never change a later one.
#include "typing/x_types.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "support/elements.h"
#include "typing/mmff_type_props.h"
#include "typing/typed.h"

namespace qlmin::test {
namespace {

// The vectors sum to zero and lie in one plane, about 120 degrees apart. In the next constant they
// point to three alternate corners of a cube (cosine -1/3, about 109.5 degrees), leaving the
// fourth tetrahedral direction empty.
const std::vector<Vec3> flat{{1.3, 0, 0}, {-0.65, 1.13, 0}, {-0.65, -1.13, 0}};
const std::vector<Vec3> pyramidal{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}};

/// For tests that spoil the process-wide table.
template <class Checks>
void inOwnProcess(Checks checks) {
    // The checks run in a child process, so changes to the table die with it. Failures recorded
    // there don't reach the parent, so the exit code carries them: 1 if any expectation failed, 0
    // otherwise. The empty pattern accepts any error output.
    EXPECT_EXIT((checks(), std::_Exit(testing::Test::HasFailure() ? 1 : 0)), testing::ExitedWithCode(0), "");
}

/// Hydrides of forty heavy elements, each an x-type of its own, added to a structure.
Structure oddHydrides(int nHydrogens, Structure structure = {}) {
    for (int element = 57; element < 97; ++element) {
        // Taken before the centre is appended, so the bond indices also hold when the given
        // structure already has atoms.
        const int centre = static_cast<int>(structure.atoms.size());
        structure.atoms.push_back({element, {10.0 * element, 0, 0}});
        for (int i = 1; i <= nHydrogens; ++i) {
            structure.atoms.push_back({Element::H, {10.0 * element + std::cos(i), std::sin(i), 1}});
            structure.bonds.push_back({centre, centre + i});
        }
    }
    return structure;
}

TEST(GeometryClass, FollowsTheAnglesBetweenTheBonds) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // The second tetrahedral case has two bonds at about 104 degrees. With four bonds, one
    // opposite pair gives a trigonal bipyramid and two give an octahedron. Six zero vectors have
    // no directions, hence Unknown.
    const std::pair<std::vector<Vec3>, int> cases[] = {
        {{}, Geometry::None},
        {{x}, Geometry::Terminal},
        {{{0.1, 0.2, 0.3}, {-0.3, -0.6, -0.9}}, Geometry::Linear},
        {{x, y - 0.25 * x}, Geometry::Tetrahedral},
        {flat, Geometry::Trigonal},
        {pyramidal, Geometry::Tetrahedral},
        {{x, -x, y, z}, Geometry::TrigonalBipyramidal},
        {{x, -x, y, -y}, Geometry::Octahedral},
        {{flat[0], flat[1], flat[2], z, -z}, Geometry::TrigonalBipyramidal},
        {{x, -x, y, -y, z, -z}, Geometry::Octahedral},
        {std::vector<Vec3>(6), Geometry::Unknown},
    };
    for (const auto& [bonds, geometry] : cases) EXPECT_EQ(geometryFromBonds(bonds), geometry) << bonds.size();
}

TEST(XTypes, EstimatesGiveTheElementsDefaultWell) {
    Typed argon(sketch({Element::Ar, Element::Ar}));
    EXPECT_EQ(argon.mmff({RuleSet::Mmff}).nOutsideSet, 2);
    EXPECT_EQ(argon.symbol(0), "Ar.0_");
    EXPECT_EQ(argon.type(0), argon.type(1));
    EXPECT_TRUE(isXType(argon.type(0)));
    const MmffTypeProps& p = mmffTypeProps(argon.type(0));
    // Slater-Kirkwood well depth for two like atoms: the two equal square roots in the denominator
    // become the factor 2.
    const double eps =
        181.16 * square(p.vdwG * p.vdwAlpha) / (2 * std::sqrt(p.vdwAlpha / p.vdwN) * std::pow(p.rStar(), 6));
    EXPECT_NEAR(p.rStar(), 2 * 1.88, 1e-12);
    EXPECT_NEAR(eps, 0.12, 1e-12);
}

TEST(XTypes, AreReusedOnlyForTheSameGeometryWhicheverTyperMadeThem) {
    Typed first(star(Element::B, Element::F, pyramidal));
    first.sybyl();
    // Element and neighbours match the first molecule, so only the geometry can keep the types
    // apart.
    Typed other(star(Element::B, Element::F, flat));
    other.mmff();
    Typed same(star(Element::B, Element::F, pyramidal));
    same.mmff();
    EXPECT_EQ(mmffTypeProps(other.type(0)).geometry, Geometry::Trigonal);
    EXPECT_EQ(mmffTypeProps(same.type(0)).geometry, Geometry::Tetrahedral);
    EXPECT_EQ(same.type(0), first.type(0));
}

TEST(XTypes, ADummyNeighbourIsNoWildcard) {
    // The dummy must be typed first: if it matched any neighbour, the chloride would then reuse
    // its type.
    Typed withDummy(star(Element::Fe, Element::Dummy, {{2, 0, 0}}));
    withDummy.sybyl();
    Typed withChlorine(star(Element::Fe, Element::Cl, {{2, 0, 0}}));
    withChlorine.sybyl();
    EXPECT_NE(withChlorine.type(0), withDummy.type(0));
}

TEST(XTypes, GiveWayToAFileThatClaimsTheirNumbers) {
    inOwnProcess([] {
        Typed neon(sketch({Element::Ne}));
        neon.sybyl();
        const int claimed = neon.type(0);
        MmffTypeTable file{};
        file[claimed].aspec = Element::Se;
        useFileTypes(file, claimed);
        // The old number now means selenium, so neon has to be typed again and must get another
        // one.
        neon.sybyl();
        EXPECT_EQ(mmffTypeProps(claimed).aspec, Element::Se);
        EXPECT_EQ(mmffTypeProps(neon.type(0)).aspec, Element::Ne);
    });
}

TEST(XTypes, ThoseOfEarlierMoleculesMakeRoom) {
    inOwnProcess([] {
        // Each round needs forty x-types for its centres. With at most 110, the third round (120
        // in total) succeeds only if earlier ones are given up.
        for (int nHydrogens = 0; nHydrogens < 4; ++nHydrogens) {
            Typed hydrides(oddHydrides(nHydrogens));
            EXPECT_EQ(hydrides.mmff({RuleSet::Mmff}).state, State::Success);
            EXPECT_EQ(mmffTypeProps(hydrides.type(0)).aspec, 57);
        }
        Typed hydrides(oddHydrides(4));
        EXPECT_EQ(hydrides.sybyl().nOutsideSet, 0);
        EXPECT_EQ(mmffTypeProps(hydrides.type(0)).aspec, 57);
    });
}

TEST(XTypes, RunningOutInOneMoleculeFailsTheMmffSetUp) {
    inOwnProcess([] {
        CapturedOutput output;
        // The calls nest into one structure with 3 * 40 = 120 centres, over the limit of 110, and
        // no earlier molecule's types can be given up to make up the difference.
        EXPECT_EQ(Typed(oddHydrides(2, oddHydrides(1, oddHydrides(0)))).mmff(), State::SetupFailed);
        EXPECT_THAT(output.text(),
                    testing::HasSubstr("have been used\n         300 maximum types, 110 maximum x-types\n"));
    });
}

}  // namespace
}  // namespace qlmin::test
