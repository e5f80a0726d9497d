// CHARMM: its energy, its file and cache, and constraints on a force field that has no angles of its own.
#include <gmock/gmock.h>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "forcefield/charmm/charmm_file.h"
#include "forcefield/hand_sum.h"
#include "forcefield/parameter_text.h"
#include "support/constants.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

/// The published Kb, with MMFF94's anharmonicity.
Term quartic(double Kb, double r0) {
    // The constants are captured by value, so the returned function outlives the call. At 0.1
    // beyond r0, a Kb of 222.5 gives 2.225 · 0.8233 = 1.83.
    return [=](double r) { return Kb * square(r - r0) * (1 - 2 * (r - r0) + 7.0 / 3 * square(r - r0)); };
}

// Gives back the status of the run, not an energy.
int runEthane(const std::string& keywords) { return TestMolecule(molecule("ethane"), keywords + " NOOPT").run(); }

TEST(Charmm, GivesTheEnergyOfItsStretchesAndPairs) {
    // Holds the parameter file that the runs below read, so it has to stay in scope until the last
    // of them.
    const CharmmJob job;
    // Without angle terms, the repulsion of the ends is all that keeps an angle open.
    const TwoCarbonModel model{.bondCC = quartic(222.5, 1.53),
                               .bondCH = quartic(322, 1.111),
                               .vicinalHH = sixTwelve(2.68, 0.024),
                               .geminalHH = sixTwelve(2.68, 0.024),
                               .distantCH = sixTwelve(3.38, std::sqrt(0.078 * 0.024))};
    EXPECT_NEAR(singlePoint(strained("ethane"), "CHARMM PURE"), handSum(strained("ethane"), model), 1e-6);
}

TEST(Charmm, TypesWaterAndAlkenesWithTheRulesOfTheExampleFile) {
    const CharmmJob job;
    for (const auto& [name, heavyType, hydrogenType] : {std::tuple{"water", "OT", "HT"}, {"ethene", "CEL2", "HEL2"}}) {
        TestMolecule subject(molecule(name), "CHARMM PURE NOOPT");
        ASSERT_EQ(subject.run(), QLMIN_SUCCESS) << name;
        // The heavy atom comes first in these structures and a hydrogen last, so the two ends of
        // the list cover both types.
        EXPECT_STREQ(subject.context().typing.typeNames.front().data(), heavyType);
        EXPECT_STREQ(subject.context().typing.typeNames.back().data(), hydrogenType);
    }
}

TEST(Charmm, ReadsTypesOfItsOwnAndEndsABodyAtABlankLine) {
    CharmmParameters parameters;
    // XE1 is used in the bonds before its definition under SYMB, so names may come ahead of their
    // numbers. The blank line ends the bonds, and the free text after it must not be taken for
    // one. Reading stops at $EXTEND here.
    const TextFile file(
        "* title\nbonds\nXE1 CL 143.9325 2.5 ! comment\n\nfree text\nANGLES\nCL CL CL 1 2\n"
        "SYMB\nXE1, -250, 54, 3, -2 C 8 1 O # comment\nKR 251 36 0 # no neighbours\n"
        "NONBONDED nbxmod 5\ncutnb 14\nXE1 0 -0.1 2.0\nKR 0 -0.4 1.8 0 -0.2\nEND\n$EXTEND\nnot read\n");
    ASSERT_EQ(readCharmmParams(file, 0, parameters), State::Success);

    ASSERT_EQ(parameters.rules.general.size(), 2U);
    // The minus sign before 250 is not part of the type number: it sets the priority to -1. A
    // count of -2 is followed by its two neighbours, here carbon by symbol and oxygen by number.
    const TypeRule& rule = parameters.rules.general[0];
    EXPECT_EQ(std::tuple(rule.type, rule.priority, rule.pattern.element, rule.pattern.nConn),
              std::tuple(250, -1, 54, 3));
    EXPECT_EQ(std::tuple(rule.pattern.singles.count, rule.pattern.singles.specs[0], rule.pattern.singles.specs[1],
                         rule.pattern.doubles.count, rule.pattern.doubles.specs[0]),
              std::tuple(-2, 6, 8, 1, 8));

    ASSERT_NE(parameters.findCharmmBondRule(250, 20), nullptr);
    // The lookup works in either order of the types. The constant is stored divided by 143.9325,
    // so the file's 143.9325 becomes 1.
    EXPECT_DOUBLE_EQ(parameters.findCharmmBondRule(20, 250)->bondK, 1);
    const VdwWell well = combine(parameters.vdwOfType(250), parameters.vdwOfType(251));
    // The radii add, 2.0 + 1.8, and the depth is the root of 0.1 · 0.4.
    EXPECT_DOUBLE_EQ(well.rStar, 3.8);
    EXPECT_DOUBLE_EQ(well.eps, 0.2);
    // The 1-4 columns of KR give a depth but no radius, so the radius is that of the ordinary
    // columns. The depth keeps the sign it has in the file.
    EXPECT_EQ(parameters.charmmVdwTable[251].in14Pairs.eps, -0.2);
    EXPECT_EQ(parameters.charmmVdwTable[251].in14Pairs.radius, 1.8);
}

TEST(Charmm, RefusesAMalformedFileAndTriesItAfreshOnceMended) {
    const std::string unread = "Error finding charmm parameters\n";
    const std::pair<std::string, std::string> cases[] = {
        {"NONBONDED\nCL 0 -0.1\n", "cannot parse template in VDW section\n>> CL 0 -0.1\n\n" + unread},
        {"NONBONDED\nZZ 0 -0.1 2\n", "Bad type name 'ZZ' on line:\n"},
        {"SYMB\nCX 305 6 4\n", "Type number '305' is too large. Max is 300\n"},
        {"SYMB\nCX Fe 6 4\n", "Expected type name 'Fe' in template\n"},
        {"SYMB\nCX what 6 4\n", unread},
        {"HDEF\nHX 12 6\n", "cannot parse template in template\n"},
        {"SYMB\n,\n", "Unexpected Blank line in in template\n"},
        {"SYMB\nMUCHTOOLONG 12 6 4\n", "Bad token 'MUCHTOOLONG' in parameter file\n"},
        {"SYMB\nCX 12 6 1 0 0 0 1 6 0 1 6\n", "Type may not have quad-bonds && ligand bonds\n"},
        {"AROM\nC*\n", "Couldn't parse line in AROM section.\n>> C*\n\nError in assigning types\n"},
        {"BONDS\nCL ZZ 1 1\n", "Couldn't parse line in BOND section.\n>> CL ZZ 1 1\n\nError finding parameters\n"},
        {"BONDS\nCTL3 CTL3 1 1\n", "WARNING: Unparamerized bond 'HAL3'-'CTL3'\nError finding parameters\n"},
    };
    const CharmmJob job;
    CapturedOutput output;
    for (const auto& [text, message] : cases) {
        job.rewrite(text);
        EXPECT_EQ(runEthane("CHARMM PURE"), QLMIN_SETUP_FAILED) << text;
        // take also empties the capture, so each case sees its own messages and not those of the
        // case before.
        EXPECT_THAT(output.take(), HasSubstr(message));
    }
    // A failed reading must not be remembered: the same path with a sound file has to work within
    // the same process.
    job.rewrite(charmmFile());
    EXPECT_EQ(runEthane("CHARMM PURE"), QLMIN_SUCCESS);
}

TEST(Charmm, AtomsOutsideItsRulesNeedLeaveToEstimate) {
    const CharmmJob job;
    CapturedOutput output;
    // PURE forbids estimates, so two untyped atoms end the run early with a status of their own,
    // and no fallback typing may be reported.
    TestMolecule pure(molecule("acetamide"), "CHARMM PURE NOOPT PRINTLEV=2");
    EXPECT_EQ(pure.run(), QLMIN_MISSING_PARAMETERS);
    EXPECT_THAT(output.text(), HasSubstr("Notice: 2 atoms are not found in current parameter set\n"));
    EXPECT_THAT(output.text(), HasSubstr("..Exiting early\n"));
    EXPECT_THAT(output.take(), testing::Not(testing::AnyOf(HasSubstr("X-type"), HasSubstr("assigning types"))));

    // Without PURE the same molecule runs to the end on estimated terms, with warnings in place of
    // a failure.
    TestMolecule extended(molecule("acetamide"), "CHARMM NOOPT");
    EXPECT_EQ(extended.run(), QLMIN_SUCCESS);
    // Such an atom has no type to name, so the warning names its element and number.
    EXPECT_THAT(output.text(), HasSubstr("WARNING: Unparamerized bond 'C (2)'-'CTL3'\n"));
    EXPECT_THAT(output.take(), HasSubstr("Fatal Error in determining Charmm Atom types. Trying Sybyl\n"));
}

TEST(Charmm, OpensItsFileOnceYetHonoursEachMoleculesExtend) {
    const CharmmJob job(charmmFile() + "$EXTEND\nNONBONDED\nHAL3 0 -0.5 1.5\n");
    const Structure ethane = strained("ethane");
    const double pure = singlePoint(ethane, "CHARMM PURE");
    // The first run has read the file. Once it is gone, both runs below depend on what was kept in
    // memory, and an attempt to open it again would show up as an error in the output.
    std::filesystem::remove(job.path("jobCHARMM.cvp"));

    const CapturedOutput output;
    // The extension gives hydrogen a deeper and wider well, which raises this strained ethane by
    // more than 10.
    EXPECT_GT(singlePoint(ethane, "CHARMM"), pure + 10);
    // Exact equality: the extension used by the run before must leave no trace in a pure one.
    EXPECT_EQ(singlePoint(ethane, "CHARMM PURE"), pure);
    EXPECT_THAT(output.text(), testing::Not(HasSubstr("Error")));
}

TEST(Charmm, ListsItsTerms) {
    const CharmmJob job;
    const CapturedOutput output;
    ASSERT_EQ(runEthane("CHARMM PRINTLEV=3"), QLMIN_SUCCESS);
    // The list shows the constant in the form 2 · 222.5 / 143.9325 = 3.0917.
    EXPECT_THAT(output.text(), HasSubstr("( 0) ->   3.0917 * (Rij -   1.5300)^2  \n"));
    // The depth is the root of 0.078 · 0.024, as in the energy test above.
    EXPECT_THAT(output.text(), HasSubstr("    2 :  23 -  7 =>    0.04327 ,   3.3800 A\n"));
}

TEST(Charmm, HoldsAngleAndPlanarConstraints) {
    const CharmmJob job;
    TestMolecule water(molecule("water"), "CHARMM PURE OPT CONSTRAIN NOSYMTRY", {{{1, 0, 2}, 95}});
    ASSERT_EQ(water.run(), QLMIN_SUCCESS);
    const auto w = water.coordinates();
    // The constraint names atom 0 in the middle, so the angle is measured there.
    EXPECT_NEAR(bondAngle(w[1], w[0], w[2]) * degreesPerRadian, 95, 0.1);

    TestMolecule ethane(strained("ethane"), "CHARMM PURE OPT CONSTRAIN NOSYMTRY");
    TestMolecule flattened(strained("ethane"), "CHARMM PURE OPT CONSTRAIN NOSYMTRY",
                           {{{2, 0, 3, 4}, 0, QLMIN_CONS_PLANAR}});
    // Has to be set before height is called, because height itself runs the optimisation.
    flattened->constraints[0].forceScale = 5000;
    const auto height = [](TestMolecule& subject) {
        EXPECT_EQ(subject.run(), QLMIN_SUCCESS);
        const auto e = subject.coordinates();
        // The height is that of atom 0 above the plane of atoms 2, 3 and 4. Dividing by the length
        // of the normal turns the dot product into a distance.
        const Vec3 normal = vecCross(e[3] - e[2], e[4] - e[2]);
        return std::abs(vecDot(e[0] - e[2], normal)) / vecLength(normal);
    };
    // Free ethane must stay pyramidal, so that the flat result below can be put down to the
    // constraint.
    EXPECT_GT(height(ethane), 0.3);
    EXPECT_LT(height(flattened), 0.02);
}

}  // namespace
}  // namespace qlmin::test
