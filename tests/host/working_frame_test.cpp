/*
 * Runs molecules that are turned, shuffled or distorted and checks the point group found and the
 * way back to the input frame. A run may leave the coordinates in a frame of its own; orientation
 * and translation in the record lead back, and largestOffset applies them to compare with the
 * input. They are read after a run and have to stay right over a second one. Further tests cover
 * symmetry gained by optimising, atoms that lie too close together and a periodic box.
 */
#include "host/working_frame.h"

#include <gmock/gmock.h>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

// Two-character names come back padded with a blank, hence "Td " and "Cs " in the expectations.
std::string groupOf(const TestMolecule& subject) { return printableName(pointGroupOf(*subject.get())).data(); }

/// How far the atoms are from the structure once they are back in its frame.
double largestOffset(const TestMolecule& subject, const Structure& input) {
    double largest = 0;
    for (std::size_t i = 0; i < input.atoms.size(); ++i) {
        // The turn comes first and the shift second; the reverse order would turn the translation
        // too.
        const Vec3 back =
            asMatrix(subject->orientation) * subject.coordinates()[i] + asVectors(subject->translation, 1)[0];
        largest = std::max(largest, pointDistance(back, asVectors(input.atoms[i].position.data(), 1)[0]));
    }
    return largest;
}

Structure swollen(Structure structure) {
    // Scaling about the origin keeps the symmetry but stretches every distance by 4 percent, so
    // that optimising has work to do.
    for (app::Atom& atom : structure.atoms) asVectors(atom.position.data(), 1)[0] *= 1.04;
    return structure;
}

TEST(Symmetry, MoleculesGetTheirGroupAndReachTheMinimumOfAFreeOptimisation) {
    const std::pair<const char*, const char*> cases[] = {
        {"water", "C2v"},          {"ammonia", "C3v"},
        {"methane", "Td "},        {"ethene", "D2h"},
        {"ethane", "D3d"},         {"allene", "D2d"},
        {"benzene", "D6h"},        {"cubane", "Oh "},
        {"adamantane", "Td "},     {"trans_dichloroethene", "C2h"},
        {"ethanol", "Cs "},        {"hydrogen_peroxide", "C2 "},
        {"fullerene", "Ih "},      {"hydrogen_cyanide", "C*v"},
        {"carbon_dioxide", "D*h"},
    };
    std::mt19937 random(3);
    for (const auto& [name, group] : cases) {
        SCOPED_TRACE(name);
        // Turning hides the axes and shuffling the order of the atoms, so the group must be found
        // from the shape alone.
        const Structure input = shuffled(tumbled(swollen(molecule(name)), random), random);
        TestMolecule unmoved(input, "");
        ASSERT_EQ(unmoved.run(), QLMIN_SUCCESS);
        EXPECT_LT(largestOffset(unmoved, input), 1e-3);

        TestMolecule symmetric(input, "OPT");
        TestMolecule free(input, "OPT NOSYMTRY");
        ASSERT_EQ(symmetric.run(), QLMIN_SUCCESS);
        ASSERT_EQ(free.run(), QLMIN_SUCCESS);
        EXPECT_EQ(groupOf(symmetric), group);
        EXPECT_NEAR(symmetric->finalEnergy, free->finalEnergy, 1e-5);
        EXPECT_NEAR(symmetric->finalEnergy, singlePoint(symmetric.structure(), ""), 1e-8);
    }
}

TEST(Symmetry, TheWayBackToTheInputFrameSurvivesASecondRun) {
    std::mt19937 random(4);
    Structure input = tumbled(molecule("ammonia"), random);
    TestMolecule ammonia(input, "");
    ASSERT_EQ(ammonia.run(), QLMIN_SUCCESS);

    const Vec3 shift{1, 2, 3};
    for (Vec3& position : ammonia.coordinates()) position += shift;
    // The shift was made in the working frame, so it is turned before it is added to the input:
    // R(x + s) + t = (Rx + t) + Rs. This has to come before the second run, which may change the
    // orientation.
    for (app::Atom& atom : input.atoms) asVectors(atom.position.data(), 1)[0] += asMatrix(ammonia->orientation) * shift;
    ASSERT_EQ(ammonia.run(), QLMIN_SUCCESS);
    EXPECT_LT(largestOffset(ammonia, input), 1e-3);
}

TEST(Symmetry, AHigherGroupIsSearchedOrFoundAfterOptimising) {
    std::mt19937 random(5);
    const Structure rough = jiggled(molecule("methane"), 0.03, random);
    const std::pair<const char*, const char*> cases[] = {
        {"TOLSYM=-0.008", "Symmetry Improvement to : Td  [24]"},
        {"SECOND", "Secondary minimization to improve symmetry"},
        {"SECOND STEPPED_MIN", "Optimization Mode 4)"},
    };
    for (const auto& [keywords, message] : cases) {
        const CapturedOutput output;
        TestMolecule methane(rough, std::string("OPT PRINTLEV=2 ") + keywords);
        ASSERT_EQ(methane.run(), QLMIN_SUCCESS);
        EXPECT_EQ(groupOf(methane), "Td ") << keywords;
        EXPECT_THAT(output.text(), HasSubstr(message));
    }
}

TEST(Symmetry, IsTurnedOffByOverlappingAtoms) {
    Structure input = molecule("ethanol");
    input.atoms[8].position = input.atoms[3].position;
    input.atoms[8].position[0] += 0.05;
    const CapturedOutput output;
    TestMolecule ethanol(input, "PRINTLEV=1");
    ASSERT_EQ(ethanol.run(), QLMIN_SUCCESS);
    // Overlap is no failure: the run still succeeds, and the flag and the message tell the host
    // that symmetry was not used.
    EXPECT_TRUE(ethanol->resultFlags & QLMIN_RESULT_SYMMETRY_OFF);
    EXPECT_THAT(output.text(), HasSubstr(" Atoms too close together\n"));
}

TEST(Symmetry, DoesNotTurnAMoleculeInsideAPeriodicBox) {
    std::mt19937 random(6);
    const Structure input = tumbled(molecule("benzene"), random);
    const auto energyInBox = [&](const char* keywords) {
        TestMolecule benzene(input, keywords);
        // Three different sides make the energy depend on how the molecule lies in the box, so
        // exact agreement with the NOSYMTRY run shows that it was not turned.
        asVectors(benzene->boxSize, 1)[0] = {6.5, 7, 7.5};
        EXPECT_EQ(benzene.run(), QLMIN_SUCCESS);
        return benzene->finalEnergy;
    };
    EXPECT_EQ(energyInBox("BOXPBC"), energyInBox("BOXPBC NOSYMTRY"));
}

}  // namespace
}  // namespace qlmin::test
