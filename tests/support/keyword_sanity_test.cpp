// The rules that make keywords consistent.
#include <gtest/gtest.h>

#include "common/fixtures.h"
#include "support/key_flags.h"

namespace qlmin::test {
namespace {

using K = KeyFlag;

// Sets keywords, constraints and frozen atoms on a water molecule, runs checkMmSanity or
// mmSanityCheck and compares the flags, counts and tolerances that result. The molecule is changed
// in place, so each case builds its own. These constraints cover all three pairs of its atoms.
const std::vector<Constraint> threeConstraints{{{0, 1}, 1}, {{0, 2}, 1}, {{1, 2}, 1.5}};

TEST(KeywordSanity, SettlesTheFlagsInOnePass) {
    constexpr uint32_t opt = K::Opt;
    constexpr uint32_t plainOpt = K::Opt | K::NoSymmetry;
    // A keyword stays only where it has something to act on: PARTIAL goes when no atom is frozen,
    // and with all three frozen OPT goes as well. Given constraints set the Constrain flag under
    // OPT without the keyword, while THAW without OPT drops them.
    const struct {
        const char* keywords;
        uint32_t expected;
        std::vector<int> frozen = {};
        std::vector<Constraint> constraints = {};
    } cases[] = {
        {"OPT MAINTAIND0", opt | K::MaintainD0},
        {"OPT FREQ", opt | K::Freq | K::NoTermZmat},
        {"OPT SECOND MAXSYMATOMS=2", plainOpt | uint32_t(Mode::Stepped)},
        {"OPT SIMPLE_MIN MAXSYMATOMS=2", plainOpt},
        {"OPT PARTIAL", opt},
        {"OPT PARTIAL", plainOpt | K::Partial, {0}},
        {"OPT PARTIAL", K::NoTermZmat, {0, 1, 2}},
        {"OPT CONSTRAIN", opt},
        {"OPT SECOND", plainOpt | K::Constrain, {}, threeConstraints},
        {"OPT THAW", plainOpt | K::Constrain | K::Second | uint32_t(Mode::Thaw), {}, threeConstraints},
        {"THAW", K::NoTermZmat, {}, threeConstraints},
        {"CHECK_HESS", K::Constrain | K::Freq | K::NoTermZmat, {}, threeConstraints},
        {"DO_DYNAMICS SECOND", K::NoSymmetry | K::NoTermZmat},
        {"OPT SYBYL FARMPM", opt},
    };
    for (const auto& [keywords, expected, frozen, constraints] : cases) {
        const TestMolecule water(molecule("water"), keywords, constraints, frozen);
        // The second pass must find the flags settled and change nothing.
        for (const int pass : {1, 2}) {
            EXPECT_EQ(checkMmSanity(water.get()), QLMIN_SUCCESS);
            // Each case also ends with Extend and Mmff94, even the one that asks for SYBYL.
            EXPECT_EQ(water->keyFlags, expected | K::Extend | uint32_t(ForceField::Mmff94)) << keywords << ", " << pass;
            // The count has to follow the flag: where Constrain is gone, the three given
            // constraints must be gone too.
            EXPECT_EQ(water->nConstraints, expected & K::Constrain ? 3 : 0) << keywords;
        }
    }
}

TEST(KeywordSanity, ThawsOnlySomeOfTheConstraints) {
    // The number to thaw must lie below the three constraints given: 2 is taken, 3 and -1 become
    // 0.
    for (const auto& [keywords, thawed] : {std::pair{"OPT THAW=2", 2}, {"OPT THAW=3", 0}, {"OPT THAW=-1", 0}}) {
        const TestMolecule water(molecule("water"), keywords, threeConstraints);
        mmSanityCheck(water.get());
        EXPECT_EQ(water->nThawConstraints, thawed) << keywords;
    }
}

TEST(KeywordSanity, DerivesWhatWasNotGiven) {
    const TestMolecule water(molecule("water"), "TOLB=0.002 PRINTLEV=2");
    mmSanityCheck(water.get());
    // Of the tolerances only tolB is given. tolG comes out as half of it, and tolE is filled in as
    // well.
    EXPECT_DOUBLE_EQ(water->keySettings.tolG, 0.001);
    EXPECT_DOUBLE_EQ(water->keySettings.tolE, 3e-6);
    EXPECT_EQ(water->printLevel, 2);
    EXPECT_EQ(water->maxCycles, 0);
}

TEST(KeywordSanity, RefusesToOptimiseOnZeroedParameters) {
    const CapturedOutput output;
    const TestMolecule water(molecule("water"), "OPT DEFZERO");
    EXPECT_EQ(checkMmSanity(water.get()), QLMIN_BAD_INPUT);
    EXPECT_EQ(output.text(), "OPT AND DEFZERO keywords cannot be combined\n");
    // The refusal leaves the flags as they were parsed: Extend and Mmff94, which the accepted
    // cases gain, are absent.
    EXPECT_EQ(water->keyFlags, K::Opt | K::DefZero);
}

}  // namespace
}  // namespace qlmin::test
