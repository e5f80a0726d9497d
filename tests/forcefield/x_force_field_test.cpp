// The rule-based X force field.
#include <gmock/gmock.h>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "forcefield/hand_sum.h"
#include "forcefield/sandwich.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Each half computes one geometry twice, through the library's XONLY run and through handSum with
// the constants written out here, so a changed rule shows up as a difference above 1e-6.
TEST(XForceField, GivesTheEnergyOfItsRules) {
    const TwoCarbonModel ethane{.bondCC = spring(640, 1.5),
                                .bondCH = spring(640, 1.0),
                                .angleCCH = spring(0.02, 109.471),
                                .angleHCH = spring(0.02, 109.471),
                                .dihedral = barrier(0.2, 3),
                                .vicinalHH = sixTwelve(2.4, 0.12)};
    EXPECT_NEAR(singlePoint(strained("ethane"), "XONLY"), handSum(strained("ethane"), ethane), 1e-6);

    // The double bond has twice the constant of ethane's single bond, 1280 against 640.
    // heightOfCarbon is set for ethene only; ethane leaves it at its default.
    const TwoCarbonModel ethene{.bondCC = spring(1280, 1.305),
                                .bondCH = spring(640, 1.0),
                                .angleCCH = spring(0.02, 120),
                                .angleHCH = spring(0.02, 120),
                                .heightOfCarbon = spring(480, 0),
                                .dihedral = barrier(8, -2),
                                .vicinalHH = sixTwelve(2.4, 0.12)};
    EXPECT_NEAR(singlePoint(strained("ethene"), "XONLY"), handSum(strained("ethene"), ethene), 1e-6);
}

TEST(XForceField, LeavesClassesThatASecondSetUpReadsTheSameWay) {
    TestMolecule subject(strained("acetonitrile"), "XONLY NOOPT NOSYMTRY");
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    // The energy is copied because the second run writes to the same field.
    const double first = subject->finalEnergy;
    EXPECT_THAT(std::vector(subject->atomHints, subject->atomHints + 2), ElementsAre(-4, -2));
    EXPECT_STREQ(subject.context().typing.typeNames[1].data(), "C.2_");
    EXPECT_TRUE(subject.context().terms.torsionAtoms.empty()) << "there is none through a straight angle";

    // Only the record passes from one run to the next. The second set-up therefore starts from the
    // atomHints that the first one left, and has to arrive at the same energy.
    destroy_hold(subject.get());
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    EXPECT_NEAR(subject->finalEnergy, first, 1e-9);
}

TEST(XForceField, TakesTheShapesFromTheBondsWhenTheHostHintsNone) {
    for (const Structure& structure :
         {strained("benzene"), strained("acetonitrile"), strained("ethanol"), ferrocene()}) {
        EXPECT_NEAR(unhintedSinglePoint(structure, "XONLY"), singlePoint(structure, "XONLY"), 1e-9) << structure.name;
    }
}

TEST(XForceField, FollowsTheHostsClassHints) {
    const CapturedOutput output;
    TestMolecule subject(molecule("ammonia"), "XONLY NOOPT PRINTLEV=3");
    // The hint has to be in place before run(), whose set-up reads it. Array index 0 is atom 1 in
    // the printed terms, so the nitrogen is the one that gets 120 degree angles and a
    // height-over-plane term.
    subject->atomHints[0] = -3;
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    EXPECT_THAT(output.text(), HasSubstr("    1 :   1 -  2 ->  640.000 * (Rij -   1.0000)^2 \n"));
    EXPECT_THAT(output.text(), HasSubstr("    1 :   2 -  1 -  3 (  1 -  2 ) =>   0.0200 , 120.000\n"));
    EXPECT_THAT(output.text(), HasSubstr("    1 :   2 -  1 -  3;  4 => 480.0000 *dist(j-plane(i,k,l))^2\n"));
}

// A six-ring has six chains of four atoms but only three pairs of chain ends, because each para
// pair is reached both ways round: 0-1-2-3 and 0-5-4-3 end in the same two atoms. The expected 3
// shows that such a pair is counted once.
TEST(XForceField, CountsOnlyTheParaAtomsOfASixRingAsOneFour) {
    Structure ring = molecule("benzene");
    ring.atoms.resize(6);
    // Bonds to the atoms just cut off have to go too, or they would point past the end of the atom
    // list.
    std::erase_if(ring.bonds, [](const app::Bond& bond) { return std::max(bond.from, bond.to) >= 6; });
    TestMolecule six(ring, "XONLY NOOPT");
    ASSERT_EQ(six.run(), QLMIN_SUCCESS);
    EXPECT_EQ(six.context().pairs.pairs14.pairCount(), 3);

    ring.bonds.push_back({0, 3, QLMIN_BOND_SINGLE});  // two four-membered rings
    TestMolecule fused(ring, "XONLY NOOPT");
    ASSERT_EQ(fused.run(), QLMIN_SUCCESS);
    // The new bond makes 0 and 3 direct neighbours, so the chain 0-1-2-3 no longer makes them a
    // one-four pair. The pairs 1-4 and 2-5 remain.
    EXPECT_FALSE(hasPair(fused.context().pairs.pairs14, 0, 3));
    EXPECT_EQ(fused.context().pairs.pairs14.pairCount(), 2);
}

// The loops make 2 x 10 x 5 = 100 runs. They ask only for success and a finite energy, since odd
// codes have no energy worth fixing in a test.
TEST(XForceField, SurvivesAnyHintOrBondCode) {
    for (const char* field : {"XONLY", "SYBYL"}) {
        for (const int hint : {0, 20, 32, 400, -7, -8, -49, -50, -51, -1037}) {
            for (const int bondType : {-5, -1, 0, 4, 77}) {
                Structure ethane = strained("ethane");
                ethane.bonds[0].type = bondType;
                TestMolecule subject(ethane, std::string(field) + " NOOPT NOSYMTRY");
                subject->atomHints[0] = subject->atomHints[1] = hint;
                EXPECT_EQ(subject.run(), QLMIN_SUCCESS) << field << ' ' << hint << ' ' << bondType;
                EXPECT_TRUE(std::isfinite(subject->finalEnergy));
            }
        }
    }
}

}  // namespace
}  // namespace qlmin::test
