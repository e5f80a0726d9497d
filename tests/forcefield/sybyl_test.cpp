// The SYBYL force field: its energies, its file, and what it does for a missing row.
#include <gmock/gmock.h>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "forcefield/hand_sum.h"
#include "forcefield/parameter_text.h"
#include "support/constants.h"
#include "support/elements.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;
using testing::Not;

/// A file with the usual van der Waals rows and only these others.
std::string fileWith(const std::string& stretches, const std::string& bends, const std::string& torsions) {
    // Only the van der Waals section is cut out of the real file. The cut begins with the newline
    // before VDW, which ends the ENDSTRETCH line. Rows passed in must end with a newline
    // themselves, as the closing keyword is appended directly; an empty string gives a section
    // without rows.
    const std::string usual = sybylFile();
    const std::size_t vdw = usual.find("\nVDW");
    return "STRETCH\n" + stretches + "ENDSTRETCH" + usual.substr(vdw, usual.find("\nBEND") - vdw) + "BEND\n" + bends +
           "ENDBEND\nTORSION\n" + torsions + "ENDTORSION\n";
}

TEST(Sybyl, GivesTheEnergyOfThePublishedFormulaAndParameters) {
    // Hydrogens have a radius of 1.5, so their pair has its minimum at 3.0.
    const TwoCarbonModel ethane{.bondCC = spring(633.6, 1.54),
                                .bondCH = spring(662.4, 1.1),
                                .angleCCH = spring(0.016, 109.5),
                                .angleHCH = spring(0.024, 109.5),
                                .dihedral = barrier(0.32, 3),
                                .vicinalHH = sixTwelve(3.0, 0.042)};
    EXPECT_NEAR(singlePoint(strained("ethane"), "SYBYL PURE"), handSum(strained("ethane"), ethane), 1e-6);

    // In the SYBYL torsion formula the sign of the periodicity is the phase. With -2 the energy
    // goes as 1 - cos(2w), which is zero for flat ethene; ethane's 3 goes as 1 + cos(3w), which is
    // zero when staggered. The flat carbons also need a term for their height, which ethane lacks.
    const TwoCarbonModel ethene{.bondCC = spring(1340, 1.335),
                                .bondCH = spring(692, 1.089),
                                .angleCCH = spring(0.012, 120),
                                .angleHCH = spring(0.012, 120),
                                .heightOfCarbon = spring(480, 0),
                                .dihedral = barrier(12.5, -2),
                                .vicinalHH = sixTwelve(3.0, 0.042)};
    EXPECT_NEAR(singlePoint(strained("ethene"), "SYBYL PURE"), handSum(strained("ethene"), ethene), 1e-6);
}

TEST(Sybyl, TakesTheLastMatchingRowAndEveryPeriodicityOfTheSeries) {
    const ScratchJob job;
    const CapturedOutput output;
    for (const int n : {1, 2, -2, 3, -3, 4, 0, -1, 6}) {
        // Type 1 is the carbon, 13 the hydrogen and 0 fits any type. A C-H bond fits the first two
        // stretch rows and takes 300 at 1.2 from the second; C-C fits the second and third and
        // takes 500 at 1.5. The rows that come later win even when they are less specific, as the
        // torsions show: the general 1.5 replaces the exact 9.0.
        job.write("SYBYL.cvp", fileWith("13 1 1 1.3 100\n0 1 1 1.2 300\n1 1 1 1.5 500\n1 1 2 1.3 900\n",
                                        "1 1 13 0.05 100\n0 1 0 0.03 105\n0 1 1 0.01 115\n",
                                        "13 1 1 13 1 9.0 3\n0 1 1 13 1 1.5 " + std::to_string(n) + "\n"));
        // A periodicity of 0, -1 or 6 is refused. The torsion then vanishes from the energy
        // instead of falling back to the earlier row with 9.0.
        const bool fits = n != 0 && n != -1 && n != 6;
        const TwoCarbonModel model{.bondCC = spring(500, 1.5),
                                   .bondCH = spring(300, 1.2),
                                   .angleCCH = spring(0.01, 115),
                                   .angleHCH = spring(0.03, 105),
                                   .dihedral = fits ? barrier(1.5, n) : nothing,
                                   .vicinalHH = sixTwelve(3.0, 0.042)};
        EXPECT_NEAR(singlePoint(strained("ethane"), "SYBYL PURE"), handSum(strained("ethane"), model), 1e-6) << n;
        if (!fits) {
            // The number is part of the text looked for, so a message from an earlier pass of the
            // loop can't satisfy the check.
            EXPECT_THAT(output.text(), HasSubstr("order for sybyl torsion. (" + std::to_string(n) + ")\n"));
        }
    }
}

TEST(Sybyl, EstimatesMissingRowsAsTheKeywordsChoose) {
    const ScratchJob job;
    // Each section is present but has no rows, apart from van der Waals, so every bonded term is
    // missing.
    job.write("SYBYL.cvp", fileWith("", "", ""));
    const Structure ethane = strained("ethane");
    TwoCarbonModel model{.bondCC = nothing, .bondCH = nothing, .vicinalHH = sixTwelve(3.0, 0.042)};
    // Neither bonded atoms nor the ends of an angle interact, though their terms are gone.
    EXPECT_NEAR(singlePoint(ethane, "SYBYL PURE DEFZERO"), handSum(ethane, model), 1e-6);

    // The model grows from here in step with the keywords, so the order of these checks matters.
    // FMISSING adds just the torsions to what DEFZERO left.
    model.dihedral = barrier(0.2, 3);
    EXPECT_NEAR(singlePoint(ethane, "SYBYL PURE FMISSING"), handSum(ethane, model), 1e-6);

    // Without PURE the stretches and bends are estimated too.
    model.bondCC = spring(640, 1.5);
    model.bondCH = spring(640, 1.0);
    model.angleCCH = model.angleHCH = spring(0.02, 109.471);
    EXPECT_NEAR(singlePoint(ethane, "SYBYL"), handSum(ethane, model), 1e-6);

    // PURE alone permits no estimate, so the run has to stop.
    EXPECT_EQ(TestMolecule(ethane, "SYBYL PURE").run(), QLMIN_MISSING_PARAMETERS);
}

TEST(Sybyl, LetsAPolarHydrogenComeCloserToAnAcceptor) {
    TestMolecule ethanol(molecule("ethanol"), "SYBYL NOOPT");
    ASSERT_EQ(ethanol.run(), QLMIN_SUCCESS);
    const NonbondedParameters& table = ethanol.context().nonbonded;
    constexpr int carbon = 0, oxygen = 2, methylHydrogen = 3, hydroxylHydrogen = 8;
    // Only the minimum distance shrinks, from 3.02 to 2.114; the well depth stays the geometric
    // mean of the two atoms' values. The last two checks show that both partners matter: neither a
    // methyl hydrogen at the oxygen nor the hydroxyl hydrogen at a carbon is brought closer.
    EXPECT_NEAR(table.vdwOfAtoms(oxygen, hydroxylHydrogen).vdwRStar, 0.7 * 3.02, 1e-12);
    EXPECT_NEAR(table.vdwOfAtoms(oxygen, hydroxylHydrogen).vdwEps, std::sqrt(0.042 * 0.116), 1e-12);
    EXPECT_NEAR(table.vdwOfAtoms(oxygen, methylHydrogen).vdwRStar, 3.02, 1e-12);
    EXPECT_NEAR(table.vdwOfAtoms(carbon, hydroxylHydrogen).vdwRStar, 3.2, 1e-12);
}

/// Water's hydrogen on the line of formaldehyde's C=O bond, `distance` from the oxygen.
Structure formaldehydeAndWater(double distance) {
    // The carbonyl oxygen sits at 1.21 on the x axis. A distance of 1.9 puts the hydrogen at 3.11
    // and the water oxygen at 4.07.
    const double hydrogen = 1.21 + distance, oxygen = hydrogen + 0.96;
    // The first O-H bond points back along the axis, so the second must leave at 180 - 104.5 =
    // 75.5 degrees from the forward direction to give water its angle.
    const double bent = (180 - 104.5) / degreesPerRadian;
    return {"formaldehyde and water",
            {{Element::C, {0, 0, 0}},
             {Element::O, {1.21, 0, 0}},
             {Element::H, {-0.55, 0.94, 0}},
             {Element::H, {-0.55, -0.94, 0}},
             {Element::H, {hydrogen, 0, 0}},
             {Element::O, {oxygen, 0, 0}},
             {Element::H, {oxygen + 0.96 * std::cos(bent), 0.96 * std::sin(bent), 0}}},
            {{0, 1, 2}, {0, 2}, {0, 3}, {4, 5}, {5, 6}},
            {}};
}

TEST(Sybyl, LetsWaterBindToACarbonylOxygen) {
    // The two molecules have the same internal geometry at either distance, so the subtraction
    // leaves only what they do to each other.
    const double apart = singlePoint(formaldehydeAndWater(30), "SYBYL PURE");
    const double bound = singlePoint(formaldehydeAndWater(1.9), "SYBYL PURE");
    EXPECT_LT(bound - apart, 0);  // +15.6 kcal/mol if the carbonyl oxygen were no partner of a polar hydrogen
}

TEST(Sybyl, GivesAnAtomOfNoNamedTypeItsOwnShapeAndSize) {
    TestMolecule allene(strained("allene"), "SYBYL OPT NOSYMTRY");
    ASSERT_EQ(allene.run(), QLMIN_SUCCESS);
    const auto xyz = allene.coordinates();
    EXPECT_NEAR(bondAngle(xyz[0], xyz[1], xyz[2]) * degreesPerRadian, 180, 0.5);
    EXPECT_NEAR(unhintedSinglePoint(allene.structure(), "SYBYL"), allene->finalEnergy, 1e-6);

    // The atoms are twice the radius of 1.88 apart, which is the bottom of the well, so the energy
    // is minus the well depth.
    const Structure argonDimer{"argon", {{18, {0, 0, 0}}, {18, {2 * 1.88, 0, 0}}}, {}, {}};
    EXPECT_NEAR(singlePoint(argonDimer, "SYBYL"), -0.12, 1e-9);
}

/// Ethane whose carbons a metal holds by eta bonds. They are not the carbons' own, so C.3 still fits them.
Structure heldEthane() {
    Structure ethane = strained("ethane");
    ethane.atoms.push_back({Element::Fe, {0, 2.2, 0}});
    const int metal = static_cast<int>(ethane.atoms.size()) - 1;
    for (const int carbon : {0, 1}) ethane.bonds.push_back({metal, carbon, -2});
    return ethane;
}

TEST(Sybyl, GivesTheSameEnergyWhenTheXTypesRunOut) {
    Structure all;
    double sumOfParts = 0;
    const auto add = [&](const Structure& part) {
        sumOfParts += unhintedSinglePoint(part, "SYBYL");
        // The count is taken before the part's atoms are appended, since it is the offset that
        // turns the part's bond indices into those of the whole.
        const int first = static_cast<int>(all.atoms.size());
        for (const app::Bond& bond : part.bonds) all.bonds.push_back({first + bond.from, first + bond.to, bond.type});
        for (app::Atom atom : part.atoms) {
            // A part has at least three atoms, so the shifts of neighbouring parts differ by 60 or
            // more.
            atom.position[0] += 20.0 * first;  // out of each other's reach
            all.atoms.push_back(atom);
        }
    };
    // The 65 elements with two hydrogen counts each make 130 different centres, more than there
    // are types to give out.
    for (int element = 21; element < 86; ++element) {
        for (const int nHydrogens : {2, 3}) {
            Structure hydride = strained("methane");
            hydride.atoms[0].atomicNumber = element;
            // Atoms and bonds are cut together so that no remaining bond points at a dropped
            // hydrogen. This relies on methane listing its carbon first and its bonds in the order
            // of the hydrogens.
            hydride.atoms.resize(1 + nHydrogens);
            hydride.bonds.resize(nHydrogens);
            add(hydride);
        }
    }
    add(heldEthane());  // its carbons keep their type
    // Capturing starts after the separate runs, so the message can only come from the combined
    // one.
    const CapturedOutput output;
    EXPECT_NEAR(unhintedSinglePoint(all, "SYBYL"), sumOfParts, 1e-6);
    EXPECT_THAT(output.text(), HasSubstr("Maximum number of Forcefield types"));
}

TEST(Sybyl, ListsItsRowsAndMarksWhereEachTermCameFrom) {
    const ScratchJob job;
    // The rows cover C-H but not C-C, and C-C-H but not H-C-H, so the listing has to show both
    // found and missing terms.
    job.write("SYBYL.cvp", fileWith("1 13 1 1.1 662.4\n", "0 1 1 0.016 109.5\n", "0 1 1 0 1 1.0 -3\n"));
    const CapturedOutput output;
    singlePoint(molecule("ethane"), "SYBYL PRINTLEV=6");
    // The mark at a line's end matches the row used: x for an estimate, nothing for an exact row,
    // 1 for the bend row with one zero and 2 for the torsion row with two.
    for (const char* line : {
             "Sybyl Stretch Parameters:\n   1   13    1     1.1000   662.4000\n",
             " Missing SYBYL stretch term. atoms   1-  2 ( 1  1)\n",
             "    1 :   1 -  2 ->  640.000 * (Rij -   1.5000)^2    [x]\n",
             "    2 :   1 -  3 ->  662.400 * (Rij -   1.1000)^2  \n",
             "    2 :   1 - 13 =>    0.06704 ,   3.2000 A\n",
             "    1 :   1 -  2 -  6 (  1 -  5 ) =>   0.0160 , 109.500   [1]\n",
             " Missing SYBYL Angle term, atoms   3-  1-  4\n",
             "    1:   3 -   1 -   2 -   6 (  2-   1-   5) ==>   -1.0000 (3) +   2.0000  [2]\n",
         }) {
        EXPECT_THAT(output.text(), HasSubstr(line));
    }
    // The file has no out-of-plane section, so its heading must not be printed.
    EXPECT_THAT(output.text(), Not(HasSubstr("Out-of-Plane Bending")));
}

TEST(Sybyl, RefusesAMalformedFileWithItsMessage) {
    const std::string good = sybylFile();
    const std::string bonds = "Error in Determining Sybyl Bond terms\n";
    const std::string others = "Error finding parameters\n";
    // Each case damages the good file in one way. Faults in the stretch and van der Waals sections
    // end with the first closing message, later sections with the second. Where replaced() makes
    // the change it throws if the text isn't found, so such a case can't quietly run on an intact
    // file.
    const std::pair<std::string, std::string> cases[] = {
        {"", "No bond-stretch information was found\n" + bonds},
        {replaced(good, "ENDSTRETCH", "\nENDSTRETCH"), bonds},
        {good.substr(0, good.find("ENDSTRETCH")), bonds},
        {replaced(good, "\nVDW", "\n"), "No VdW information is present\n" + bonds},
        {good.substr(0, good.find("  32 ")), "Insufficient VdW information is present\n" + bonds},
        {replaced(good, "\n  32 ", "\n  33 "), bonds},
        {replaced(good, "\nBEND", "\n"), "No angle-bending information was found\n" + others},
        {replaced(good, "ENDBEND", "1 1 1 0.02\nENDBEND"), others},
        {replaced(good, "END-OOPLANE", "2 nan\nEND-OOPLANE"), others},
        {replaced(good, "\nTORSION", "\n"), "No torsional information was found\n" + others},
        {replaced(good, "ENDTORSION", "0 1 1 0 1 0.2\nENDTORSION"), others},
    };
    const ScratchJob job;
    CapturedOutput output;
    for (const auto& [text, message] : cases) {
        job.write("SYBYL.cvp", text);
        // A malformed file has its own result code, distinct from the QLMIN_MISSING_PARAMETERS
        // that a readable file without a needed row gives under PURE.
        EXPECT_EQ(TestMolecule(molecule("ethane"), "SYBYL PURE").run(), QLMIN_SETUP_FAILED) << message;
        EXPECT_THAT(output.take(), HasSubstr(message));
    }
}

}  // namespace
}  // namespace qlmin::test
