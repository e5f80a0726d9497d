// MMFF94 set-ups of ordinary molecules: reference energies, the cache, the empirical rules and the reports.
#include "forcefield/set_up.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "common/fixtures.h"
#include "context/ff_context.h"

namespace qlmin::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// Every test starts and ends with an empty cache.
class MmffSetUp : public testing::Test {
protected:
    MmffSetUp() { freeFmercks(); }
    ~MmffSetUp() override { freeFmercks(); }

    /// Hides the installed parameter file behind a copy that lacks these sections and ends in `appendix`.
    void installWithout(std::initializer_list<std::string> sections, const std::string& appendix = "") {
        std::string text = sourceFile("data/MMFF94.cvp");
        // "$BEGIN " is 7 characters long, so "$BEGIN BOND" turns into "$BEGIN NO_BOND", a section
        // that the reader does not know. Only the first body of each name is renamed.
        for (const std::string& name : sections) text.insert(text.find("$BEGIN " + name) + 7, "NO_");
        // Writing the file does not drop the cache, so this has to come before the first set-up of
        // a test or after a freeFmercks().
        job.write("MMFF94.cvp", text + appendix);
    }

    /// Valid until the next call.
    FFContext& setUp(const Structure& structure, const std::string& keywords = "") {
        // Replaces the previous molecule and destroys its context. Tests that need results of
        // several molecules copy them or finish with one before they set up the next.
        subject.emplace(structure, "MMFF94 NOOPT NOSYMTRY " + keywords);
        EXPECT_EQ(subject->run(), QLMIN_SUCCESS);
        return subject->context();
    }

    ScratchJob job;
    CapturedOutput output;
    std::optional<TestMolecule> subject;
};

TEST_F(MmffSetUp, GivesTheReferenceEnergiesWhicheverVariantCameBefore) {
    struct Case {
        const char* name;
        double mmff94, mmff94s;
    };
    // From RDKit, without cutoffs. The isothiazolidine's N-S torsions in the ring follow the empirical rule.
    const std::vector<Case> cases{
        {"water", 0.00000, 0.00000},
        {"acetonitrile", 0.02463, 0.02463},
        {"allene", -2.95325, -2.95325},
        {"acetate", 1.04908, 1.04908},
        {"acetamide", -28.89215, -28.01280},
        {"caffeine", -122.52839, -123.49315},
        {"paracetamol", -12.77596, -12.28454},
        {"isothiazolidine", 6.17955, 6.17955},
        {"vinylaziridine", 12.91991, 12.91991},
        {"acetylcyclobutene", 17.23707, 17.23707},
        {"proline_ion", -0.39980, -0.39980},
        {"bromosilane", -11.31286, -11.31286},
        {"nitroaniline", 38.68726, 41.32518},
    };
    // A fixed seed, so that a failure comes back with the same order of atoms.
    std::mt19937 random(94);
    for (const Case& reference : cases) {
        SCOPED_TRACE(reference.name);
        const Structure structure = molecule(reference.name);
        // The two variants alternate from molecule to molecule over one cache, so rows chosen for
        // one must not linger for the other. The second structure is shuffled as well: the energy
        // may not depend on the numbering.
        EXPECT_NEAR(singlePoint(structure, "MMFF94 LONGVDW"), reference.mmff94, 0.001);
        EXPECT_NEAR(singlePoint(shuffled(structure, random), "MMFF94S LONGVDW"), reference.mmff94s, 0.001);
    }
}

TEST_F(MmffSetUp, ReadsTheFileOnceUntilTheCacheIsDropped) {
    const Structure water = molecule("water");
    setUp(water, "PRINTLEV=6");
    EXPECT_THAT(output.take(),
                HasSubstr("   Reading in 493 bond-stretch rules\n   Reading in 58 backup stretch rules\n"));

    // The file is now unreadable, but the next set-up has to succeed because the tables come from
    // the cache.
    job.write("MMFF94.cvp", "$BEGIN BOND\n?\n$END\n");
    setUp(water, "PRINTLEV=6");
    EXPECT_THAT(output.take(), Not(HasSubstr("Reading in")));

    freeFmercks();
    EXPECT_EQ(TestMolecule(water, "MMFF94 NOEXTEND").run(), QLMIN_SETUP_FAILED);
    EXPECT_THAT(output.take(), HasSubstr(">> ?\n\nError finding parameters\n"));

    // No freeFmercks() is needed here: a failed read leaves nothing in the cache, as the new
    // complaint about the AROM row shows. The line after the quoted row tells which step of the
    // set-up gave up.
    job.write("MMFF94.cvp", "$BEGIN AROM\nC* CB 6\n$END\n");
    EXPECT_EQ(TestMolecule(water, "MMFF94 NOEXTEND").run(), QLMIN_SETUP_FAILED);
    EXPECT_THAT(output.take(), HasSubstr(">> C* CB 6\n\nError in assigning types\n"));

    // With nothing to hide this is a plain copy of the installed file, and the count of torsion
    // rules proves that it was read in full after the two failures.
    installWithout({});
    EXPECT_EQ(TestMolecule(water, "MMFF94 NOEXTEND PRINTLEV=6").run(), QLMIN_SUCCESS);
    EXPECT_THAT(output.take(), HasSubstr("   Reading in 968 torsion rules\n"));
}

TEST_F(MmffSetUp, ExtensionsReachOnlyTheMoleculesThatAskForThem) {
    installWithout({}, "$EXTEND\n$BEGIN VDW\n70 1 1 5 1 -\n$END\n");
    // Switched on, off and on again without dropping the cache, so the extra row must neither leak
    // into a molecule that refuses it nor be lost for a later one. Its radius is 5 · 1^(1/4) = 5.
    for (const bool extend : {true, false, true}) {
        const FFContext& ctx = setUp(molecule("water"), extend ? "EXTEND" : "NOEXTEND");
        EXPECT_NEAR(ctx.nonbonded.vdwOfAtoms(0, 0).vdwRStar, extend ? 5 : 3.757, 0.001);
    }
}

TEST_F(MmffSetUp, EachSolventModelGetsItsOwnRowsOrEstimates) {
    // A negative number stands for an element and a positive one for an atom type. The row for
    // type 41 comes later but wins over the one for all carbons at atom 1. The row marked OTHER
    // must not be applied to the methyl carbon, atom 0.
    installWithout({"SASA_FG", "SASA_CT"},
                   "$BEGIN SASA_FG\n-6 * 1.5 1.1 418.4\n41 * 1.6 1.2 0\n1 OTHER 9 9 9\n$END\n"
                   "$BEGIN SASA_CT\n32 * 1.4 0.9 -200 50 1.5 0 0 0 -100\n$END\n");
    const Structure acetate = molecule("acetate");  // C, C, O, O, H, H, H
    EXPECT_TRUE(setUp(acetate).nonbonded.solvTable.empty());

    // Copied, since the next setUp() destroys the context it comes from.
    const auto sasa = setUp(acetate, "SOLVENT=SASA_FG PRINTLEV=3").nonbonded.solvTable;
    // 418.4 in the row becomes 1 here, while the SASA_CT rows are divided by 1000: -200 gives -0.2
    // and 50 gives 0.05.
    EXPECT_DOUBLE_EQ(sasa.at(0).sigma, 1);
    EXPECT_EQ(sasa.at(1).R, 1.6);
    // No row covers hydrogen, so its radius is estimated as half the van der Waals diameter, A ·
    // α^(1/4) with A = 4.2 and α = 0.25. The listing marks such atoms with [x].
    EXPECT_DOUBLE_EQ(sasa.at(4).R, 0.5 * 4.2 * std::pow(0.25, 0.25));
    EXPECT_EQ(sasa.at(4).mmffRadius, sasa.at(4).R);
    EXPECT_THAT(output.text(),
                HasSubstr(" )  1.500 1.100   1.0000  0.0000     .     .     .     .     .     .  [a]\n"));
    EXPECT_THAT(output.text(), HasSubstr("  [x]\n   7 of 7 atoms used. (%100.0)\n"));

    const SolvationRow oxygen = setUp(acetate, "SOLVENT=SM50R").nonbonded.solvTable.at(2);
    EXPECT_DOUBLE_EQ(oxygen.sigma, -0.2);
    EXPECT_DOUBLE_EQ(oxygen.sigmaPrime, 0.05);
    EXPECT_EQ(oxygen.charge, -0.5);

    EXPECT_EQ(TestMolecule(acetate, "MMFF94 NOEXTEND SOLVENT=EXPLICIT_WATER").run(), QLMIN_SETUP_FAILED);
    EXPECT_THAT(output.text(), HasSubstr("Unknown solvent method 4\nError finding parameters\n"));
}

TEST_F(MmffSetUp, EstimatesTheTermsThatHaveNoRows) {
    installWithout({"BOND", "BNDK", "ANG", "STBN", "DFSB", "TOR"});

    // Schomaker and Stevenson's length, and Badger's constant.
    const double rOH = 0.724 + 0.334 - 0.05 * std::pow(3.5 - 2.2, 1.4) - 0.008;
    // The terms are copied because `water` has to outlive the set-up of ethene.
    const ValenceTerms water = setUp(molecule("water")).terms;
    EXPECT_NEAR(water.bondAtoms[0].bondR0, rOH, 1e-12);
    EXPECT_NEAR(water.bondAtoms[0].bondK, 1.86 / std::pow(rOH - 0.3, 3), 1e-9);
    const MmffAngleTerm& bend = water.mmffAngleAtoms.at(0);
    EXPECT_NEAR(bend.theta0, 105 * std::numbers::pi / 180, 1e-9);
    EXPECT_NEAR(bend.ka, 1.75 * 1.395 * 1.337 * 1.395 / (2 * rOH * square(bend.theta0)), 1e-9);
    EXPECT_EQ(bend.kbaIJK, 0.25);

    const ValenceTerms ethene = setUp(molecule("ethene")).terms;
    EXPECT_NEAR(ethene.bondAtoms[0].bondR0, 1.338, 1e-12);
    // Badger's constant at the length 1.538, about 2.94, is doubled and scaled by the sixth power
    // of 1.538 / 1.338, about 2.31, which gives roughly 13.6.
    EXPECT_NEAR(ethene.bondAtoms[0].bondK, 2 * 1.86 / std::pow(1.538 - 0.68, 3) * std::pow(1.538 / 1.338, 6), 1e-9);
    EXPECT_THAT(ethene.torsionAtoms.at(0).torsionV, ElementsAre(0, 12, 0, 0));

    EXPECT_THAT(setUp(molecule("benzene")).terms.torsionAtoms.at(0).torsionV, ElementsAre(0, 6, 0, 0));
    // The barrier is shared by the nine H-C-C-H torsions, so each gets a ninth of it, about 0.236.
    EXPECT_DOUBLE_EQ(setUp(molecule("ethane")).terms.torsionAtoms.at(0).torsionV[2], 2.12 / 9);

    const Structure peroxide{
        "", {{8, {0, 0, 0}}, {8, {1.45, 0, 0}}, {1, {-0.2, 0.95, 0}}, {1, {1.65, 0, 0.95}}}, {{0, 1}, {0, 2}, {1, 3}}};
    // The only case here with a negative twofold term, which puts the minimum at a right angle
    // instead of in the plane.
    EXPECT_THAT(setUp(peroxide).terms.torsionAtoms.at(0).torsionV, ElementsAre(0, -2, 0, 0));

    // The barrier of N-S is shared by its two torsions.
    const Structure sulfenamide{
        "",
        {{7, {0, 0, 0}}, {16, {1.7, 0, 0}}, {1, {-0.3, 0.9, 0.3}}, {1, {-0.3, -0.7, 0.6}}, {1, {1.9, 0, -1.3}}},
        {{0, 1}, {0, 2}, {0, 3}, {1, 4}}};
    // Two hydrogens on N and one on S make two torsions, so each gets half of √(1.5 · 0.48) ≈
    // 0.849.
    EXPECT_THAT(setUp(sulfenamide).terms.torsionAtoms.at(0).torsionV,
                ElementsAre(0, 0, DoubleNear(std::sqrt(1.5 * 0.48) / 2, 1e-12), 0));
}

/// H3C-X with the hydrogens of X, roughly placed: the typer goes by the bonds.
Structure methylCompound(int element, int nHydrogens) {
    Structure compound{"", {{6, {0, 0, 0}}, {element, {1.8, 0, 0}}}, {{0, 1}}};
    for (int k = 0; k < 3 + nHydrogens; ++k) {
        const bool onCarbon = k < 3;
        // 2.1 radians are about 120°, which spreads up to three hydrogens evenly around the axis
        // at either end.
        const double angle = 2.1 * k;
        compound.atoms.push_back({1, {onCarbon ? -0.4 : 2.2, std::cos(angle), std::sin(angle)}});
        // The hydrogen has just been appended, so its index is the size less one; the bond must be
        // added after the atom.
        compound.bonds.push_back({onCarbon ? 0 : 1, static_cast<int>(compound.atoms.size()) - 1});
    }
    return compound;
}

TEST_F(MmffSetUp, EstimatesSingleBondsFromCarbonNearHalgrensReferenceLengths) {
    installWithout({"BOND"});
    struct Case {
        int element, nHydrogens;
        double reference;  ///< r0 of the BNDK row, Halgren (1996); Å
    };
    for (const Case& c : {Case{7, 2, 1.439}, Case{8, 1, 1.393}, Case{9, 0, 1.353}, Case{14, 3, 1.86}, Case{15, 2, 1.84},
                          Case{16, 1, 1.812}, Case{17, 0, 1.781}, Case{35, 0, 1.94}}) {
        SCOPED_TRACE(c.element);
        // The C-X bond is the first in the structure and so the first term. The reference is used
        // up before the next molecule replaces the subject.
        const BondTerm& bond = setUp(methylCompound(c.element, c.nHydrogens)).terms.bondAtoms.at(0);
        EXPECT_NEAR(bond.bondR0, c.reference, 0.04);
    }
}

TEST_F(MmffSetUp, ARowWithANegativeAngleAsksForACosineSeries) {
    // The minus sign only selects the form. A small number such as 3 asks for a pure cos 3θ term,
    // which is what water gets, while 106 is an equilibrium angle to which the series is fitted.
    installWithout({"ANG"}, "$BEGIN ANG\n0 23 8 23 0.6 -106\n0 31 70 31 0.8 -3\n$END\n");
    const FourierAngleTerm water = setUp(molecule("water")).terms.fourierAngleAtoms.at(0);
    EXPECT_THAT((std::array{water.K, water.C0, water.C1, water.C2, water.C3}), ElementsAre(0.1, 0, 0, 0, 1));

    const FourierAngleTerm ammonia = setUp(molecule("ammonia")).terms.fourierAngleAtoms.at(0);
    const double theta = 106 * std::numbers::pi / 180;
    EXPECT_NEAR(ammonia.C0 + ammonia.C1 * std::cos(theta) + ammonia.C2 * std::cos(2 * theta), 0, 1e-9);
    // The second derivative of the series is -(C1 · cos θ + 4 · C2 · cos 2θ), so -1 here means a
    // curvature of 1 at the minimum. The line above checks that the energy is zero there.
    EXPECT_NEAR(ammonia.C1 * std::cos(theta) + 4 * ammonia.C2 * std::cos(2 * theta), -1, 1e-9);  // unit curvature
}

TEST_F(MmffSetUp, ListsEveryOneFourPairButFewRepresentativeTorsions) {
    const FFContext& ethane = setUp(molecule("ethane"));
    // Three hydrogens on each carbon make 3 · 3 = 9 torsions and as many 1-4 pairs, all about one
    // bond.
    EXPECT_EQ(ethane.terms.torsionAtoms.size(), 9U);
    EXPECT_EQ(ethane.pairs.pairs14.pairCount(), 9);
    EXPECT_EQ(ethane.terms.bondTorsions.size(), 1U);

    const FFContext& nitrile = setUp(molecule("acetonitrile"));
    EXPECT_EQ(nitrile.terms.linearAngleAtoms.size(), 1U);
    // A dihedral is undefined along the linear C-C-N, so no torsion may be built across it. The
    // three H···N pairs are still 1-4 pairs and must not be lost with the torsions.
    EXPECT_EQ(nitrile.terms.torsionAtoms.size(), 0U);
    EXPECT_EQ(nitrile.pairs.pairs14.pairCount(), 3);
}

TEST_F(MmffSetUp, RefusesMoreBondsThanThereIsRoomFor) {
    FFContext& ctx = setUp(molecule("ethane"));
    // Empties the context that the fixture has already set up, so that the second set-up starts
    // from nothing. Ethane has 7 bonds, one more than the capacity set next.
    resetForceField(ctx);
    ctx.bondCapacity = 6;
    // Discards what the first set-up printed, because the output is compared in full below.
    output.take();
    EXPECT_EQ(setUpMerck(ctx, subject->coordinates()).state, State::OutOfMemory);
    EXPECT_EQ(output.text(), "Warning: Too many bonds: 7 > 6\nError finding parameters\n");
}

TEST_F(MmffSetUp, ReportsItsTermsFromPrintLevelThree) {
    setUp(molecule("acetamide"), "PRINTLEV=2");
    EXPECT_THAT(output.take(), Not(HasSubstr("Terms Used")));

    setUp(molecule("acetamide"), "PRINTLEV=3");
    // The output is not taken between these two calls, so the lines looked for may come from
    // either molecule. The angle of 180.00 belongs to the nitrile, while the amide lists the same
    // three atoms with 112.735.
    setUp(molecule("acetonitrile"), "PRINTLEV=6");
    for (const char* text : {
             "\nBond-Charge Increments\n   C1 -   C2 : -0.0610         , q(  1)=  0.0610 \n",
             "    6 :   C2 -  O4 ( 0) ->  12.9500 * (Rij -   1.2220)^2    \n",
             "   24 :   7 - 28 =>    0.01904 ,   2.4427 A\n",
             "    1 :   C1 -  C2 -  N3 [ 1- 5] ) =>   0.9840 , 112.735,     0.2230    0.7320  \n",
             "    1 :   C2 -  C1 -  H4 [ 1- 2] ) =>   0.6150 , 111.417,     0.3000    0.1000 *\n",
             "    1 :   C1 -  C2 -  N3 (  1 -  5 ) =>   0.4630 , 180.00 \n",
             "\nOOP Terms Used:\n    1 :   C1 -  C2 -  N3;  O4 =>   0.1290 *<wilson-angle>^2  \n",
             "   10:   O4 -   C2 -   N3 -   H9 ==> [    1.435    4.975   -0.454    0.000 ]     \n",
             "\n1-4 Charge Interactions:\n    1:    N3 -    H4 ",
         }) {
        EXPECT_THAT(output.text(), HasSubstr(text));
    }
}

}  // namespace
}  // namespace qlmin::test
