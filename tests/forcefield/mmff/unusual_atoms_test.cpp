// MMFF94 terms beyond the published types: x-type centres and ligand points.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <numeric>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "forcefield/sandwich.h"
#include "support/constants.h"
#include "support/elements.h"

namespace qlmin::test {
namespace {

using testing::Each;
using testing::Field;
using testing::HasSubstr;

// Runs small molecules at a fixed geometry and checks the MMFF94 terms and charges that set-up
// left in the context. The centres mostly come from fluoride(), which makes the centre atom 0 and
// numbers the fluorines from 1 in the order of their places; the index checks rely on that. Terms
// are read after run() has succeeded, as set-up happens there. The last test uses ferrocene
// instead, whose rings are bound through ligand points.
const std::string singlePointKeywords = "MMFF94 NOOPT NOSYMTRY ";

/// One centre with fluorines at these places.
Structure fluoride(int element, const std::vector<std::array<double, 3>>& places) {
    Structure structure{"", {{element}}};
    for (const auto& place : places) {
        // The bond goes in before its atom, so the current atom count is the index that the
        // fluorine is about to get: 1 for the first. In the other order each bond would point one
        // atom too far.
        structure.bonds.push_back({0, static_cast<int>(structure.atoms.size())});
        structure.atoms.push_back({Element::F, place});
    }
    return structure;
}

Structure octahedron(int element) {
    return fluoride(element, {{1.8, 0, 0}, {-1.8, 0, 0}, {0, 1.8, 0}, {0, -1.8, 0}, {0, 0, 1.8}, {0, 0, -1.8}});
}

bool hasOnlyFiniteParameters(const FFContext& ctx) {
    // Everything goes into one sum because a NaN or an infinity survives all later additions; even
    // infinities of opposite sign leave a NaN. One test at the end therefore covers every table,
    // though it can't tell which term was at fault.
    double sum = std::accumulate(ctx.nonbonded.charges.begin(), ctx.nonbonded.charges.end(), 0.0);
    for (const auto& bond : ctx.terms.bondAtoms) sum += bond.bondK + bond.bondR0;
    for (const auto& angle : ctx.terms.mmffAngleAtoms) sum += angle.ka + angle.theta0;
    for (const auto& angle : ctx.terms.linearAngleAtoms) sum += angle.ka;
    for (const auto& angle : ctx.terms.fourierAngleAtoms) sum += angle.K + angle.C0 + angle.C1 + angle.C2;
    for (const auto& torsion : ctx.terms.torsionAtoms) sum += torsion.torsionV[2] + torsion.torsionV[3];
    for (const auto& [rStar, eps, fit] : ctx.nonbonded.vdwPairs) sum += rStar + eps + fit.c0 + fit.c1 + fit.c2;
    return std::isfinite(sum);
}

TEST(MmffXTypes, AnOctahedronBendsTowardsRightAndStraightAngles) {
    TestMolecule subject(octahedron(Element::Te), singlePointKeywords);
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const auto& angles = subject.context().terms.fourierAngleAtoms;
    // Six ligands make 6 * 5 / 2 = 15 angles, 12 right and 3 straight. All of them must be Fourier
    // terms, as one form serves both kinds here.
    EXPECT_EQ(angles.size(), 15U);
    EXPECT_THAT(angles, Each(Field(&FourierAngleTerm::C3, 1)));
}

TEST(MmffXTypes, AnEstimatedIncrementIsLimitedWhicheverNumberTheTypeGot) {
    // In a fresh process the first of these gets type 100, the second 101.
    for (const int element : {Element::Te, Element::Se}) {
        TestMolecule subject(octahedron(element), singlePointKeywords);
        ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
        // Each bond moves the limit of 0.2 from one fluorine to the centre, which ends at 1.2
        // while the whole complex stays neutral.
        EXPECT_NEAR(subject.context().nonbonded.charges[0], 6 * 0.2, 1e-12);
        EXPECT_NEAR(subject.context().nonbonded.charges[1], -0.2, 1e-12);
    }
}

TEST(MmffXTypes, KeywordsChooseHowAnUnknownCentreBends) {
    // Both fluorines are 1.7 from the centre and 120 degrees apart, as -0.85 / 1.7 is the cosine
    // of 120. The default of 109.471 below can't have been read from this geometry.
    const Structure bent = fluoride(Element::Se, {{1.7, 0, 0}, {-0.85, 0.85 * std::numbers::sqrt3, 0}});
    const auto bendsOf = [&](const std::string& keyword) {
        TestMolecule subject(bent, singlePointKeywords + keyword);
        EXPECT_EQ(subject.run(), QLMIN_SUCCESS);
        // The lambda returns a copy of the terms, which has to outlive the local subject.
        return subject.context().terms.mmffAngleAtoms;
    };
    EXPECT_NEAR(bendsOf("").at(0).theta0 * degreesPerRadian, 109.471, 1e-6);
    EXPECT_NEAR(bendsOf("FMISSING").at(0).theta0 * degreesPerRadian, 120, 1e-6);
    EXPECT_EQ(bendsOf("FMISSING").at(0).ka, 4);
    EXPECT_TRUE(bendsOf("DEFZERO").empty());
    // Here the run itself must fail, so it can't go through bendsOf, which expects success.
    EXPECT_EQ(TestMolecule(bent, singlePointKeywords + "NOEXTEND").run(), QLMIN_MISSING_PARAMETERS);
}

TEST(MmffXTypes, ABipyramidTellsAxialFromEquatorialBonds) {
    // The equator is raised by 0.01, which makes the actual axial angles about 89.7 and 90.3
    // degrees. An exact 90 in a term must then be the ideal value and not a measured one.
    TestMolecule subject(
        fluoride(Element::As, {{0, 0, 1.7}, {0, 0, -1.7}, {1.66, 0, 0.01}, {-0.83, 1.44, 0.01}, {-0.83, -1.44, 0.01}}),
        singlePointKeywords);
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const ValenceTerms& terms = subject.context().terms;
    // Of the 5 * 4 / 2 = 10 angles, the one between the poles is straight and goes to the linear
    // terms; the other nine are ordinary bends.
    EXPECT_EQ(terms.linearAngleAtoms.size(), 1U);
    ASSERT_EQ(terms.mmffAngleAtoms.size(), 9U);
    for (const MmffAngleTerm& angle : terms.mmffAngleAtoms) {
        // Atoms 1 and 2 are the poles. The check needs i to be the lower-numbered end, so that i
        // <= 2 picks the six pole-to-equator angles and leaves the three within the equator.
        EXPECT_NEAR(angle.theta0 * degreesPerRadian, angle.i <= 2 ? 90 : 120, 1e-6);
    }
}

TEST(MmffXTypes, AShapelessCentreKeepsItsAnglesOnlyOnRequest) {
    const Structure cap =
        fluoride(Element::Te, {{1.8, 0, 0.5}, {0.6, 1.7, 0.5}, {-1.5, 1.1, 0.5}, {-1.5, -1.1, 0.5}, {0.6, -1.7, 0.5}});
    TestMolecule loose(cap, singlePointKeywords);
    ASSERT_EQ(loose.run(), QLMIN_SUCCESS);
    // All five fluorines lie on one side of the centre. Their 10 angles are then listed as pairs
    // of end atoms.
    EXPECT_EQ(loose.context().pairs.angle14Pairs.pairCount(), 10);

    TestMolecule held(cap, singlePointKeywords + "MAINTAIND0");
    ASSERT_EQ(held.run(), QLMIN_SUCCESS);
    EXPECT_EQ(held.context().terms.mmffAngleAtoms.size(), 10U);
    // The rest angles are those of the input and NOOPT leaves the atoms in place, so nothing is
    // strained.
    EXPECT_NEAR(held.context().energy.energyComponents[Slot::Bend], 0, 1e-9);
}

/// That makes more x-types than the table holds at one time.
TEST(MmffXTypes, ParametersStayFiniteForEveryElement) {
    for (int element = 1; element <= maxAtomicNumber; ++element) {
        for (const Structure& structure : {octahedron(element), fluoride(element, {{1.7, 0, 0}, {-0.5, 1.6, 0}})}) {
            // NOEXTEND alone ends the run for an unknown centre, as the test of the keywords
            // shows; with FMISSING added it must succeed.
            TestMolecule subject(structure, singlePointKeywords + "NOEXTEND FMISSING");
            ASSERT_EQ(subject.run(), QLMIN_SUCCESS) << element;
            EXPECT_TRUE(hasOnlyFiniteParameters(subject.context())) << element;
        }
    }
}

TEST(MmffLigandPoints, RingsHangOnEtaBondsAndBendAboutTheirCentroids) {
    const CapturedOutput output;
    TestMolecule subject(ferrocene(), singlePointKeywords + "PRINTLEV=3");
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const FFContext& ctx = subject.context();
    EXPECT_TRUE(hasOnlyFiniteParameters(ctx));
    EXPECT_TRUE(std::isfinite(subject->finalEnergy));

    int nEtaBonds = 0;
    for (const BondTerm& bond : ctx.terms.bondAtoms) {
        // A bond has no force constant exactly when one of its ends is a ligand point.
        EXPECT_EQ(bond.bondK == 0, ctx.isDummy(bond.i) || ctx.isDummy(bond.j));
        if (bond.bondMmffType == -5) ++nEtaBonds;
    }
    // Two rings of five carbons give ten eta bonds, one for each carbon.
    EXPECT_EQ(nEtaBonds, 10);
    ASSERT_EQ(ctx.terms.fourierAngleAtoms.size(), 1U);
    EXPECT_EQ(ctx.terms.fourierAngleAtoms[0].i, ligandEnd(0));
    EXPECT_EQ(ctx.terms.fourierAngleAtoms[0].k, ligandEnd(1));
    // Atoms 2 and 13 are the first carbons of the two rings: the second ring's point is atom 12.
    EXPECT_TRUE(hasPair(ctx.pairs.ligandAnglePairs, 2, 13));

    const auto sum = [](const auto& charges) { return std::accumulate(charges.begin(), charges.end(), 0.0); };
    EXPECT_NEAR(sum(ctx.nonbonded.charges), sum(ctx.typing.formalCharges), 1e-12);
    for (const char* text : {"^2 *3+\n", "+l\n", "\nTerms of Form U:", "\nLigand Points:\n", " :  Centered      C3 "}) {
        EXPECT_THAT(output.text(), HasSubstr(text));
    }
}

}  // namespace
}  // namespace qlmin::test
