// Keyword text. The flags are written as numbers because hosts read them as numbers.
#include <gmock/gmock.h>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

// Parses keyword text into a molecule and compares flags, numbers and messages with fixed values.
// Parsed is the molecule itself: its base is built first, init_FF then runs on it, and initKeys
// reads the text last and leaves its result in state. A test can therefore look at the state and
// at the fields of one object.
struct Parsed : MmMolecule {
    explicit Parsed(const std::string& text) : state(initKeys(text.c_str(), init_FF(this))) {}
    int32_t state;
};

TEST(Keywords, SetTheirFlags) {
    // A later word can take a flag away: OPT gives 0x200 in the first case, and NOOPT removes it
    // again after XONLY OPT. The words of the last case are accepted but set no flag.
    const std::tuple<const char*, uint32_t, uint32_t> cases[] = {
        {" opt\tmmff94\n", 0xa00200, 0},
        {"MMFF", 0xa00000, 0x4000},
        {"MMFF94S MERCK", 0xa00000, 0},
        {"PURE SYBYL", 0x900000, 0},
        {"SYBYL CHARMM PURE", 0x300000, 0},
        {"XONLY OPT NOOPT", 0xd00000, 0},
        {"MMFFUB MMFF_CN_TORSION_FIX", 0xe00000, 0x1000},
        {"MIN2SYM THAW=4", 0x20818, 0},
        {"TSOPT=0.25 STEPPED_MIN", 0x50200, 0},
        {"PRINTLEV=5 PRINTLEV=NORMAL", 0x8001, 0},
        {"CHECK_HESS FREQ_APPROX UNROTATE", 0x16000000, 0x10},
        {"SOLVENT=SASA_FG SOLVENT=SM5OR", 0, 3},
        {"BOXPBC SOFTWALL DO_DYNAMICS", 0, 0x20008},
        {"FARMPM=2 ADD_H1", 0, 0x100200},
        {"NOBADKEYWORDS FOO", 0x20000000, 0},
        {"C SAVEFILES RERUN HESS=UNIT DEBUGEG=X", 0, 0},
    };
    for (const auto& [text, flags, flags2] : cases) {
        const Parsed parsed(text);
        EXPECT_EQ(std::tuple(parsed.state, parsed.keyFlags, parsed.keyFlags2), std::tuple(0, flags, flags2)) << text;
    }
}

TEST(Keywords, SetTheirNumbers) {
    // UPTOL multiplies tolerances that are given after it too: 1e-3 becomes 0.002 and 0.25 becomes
    // 0.5. tolE is not given and stays 0.
    const Parsed parsed("UPTOL=2 tolb=1e-3 GRADIENTOLERANCE=0.25 OPTCYCLES=7 THAW=4 INITIALE=-3 LONGVDW BUFFER=5");
    EXPECT_EQ(parsed.keySettings.tolB, 0.002);
    EXPECT_EQ(parsed.keySettings.tolG, 0.5);
    EXPECT_EQ(parsed.keySettings.tolE, 0);
    EXPECT_EQ(parsed.maxCycles, 7);
    EXPECT_EQ(parsed.keySettings.thawCount, 4);
    EXPECT_EQ(parsed.keySettings.initialE, -3);
    EXPECT_EQ(parsed.nonbondedRanges.vdw2, 80);
    // BUFFER is given in per cent, so 5 becomes 0.05.
    EXPECT_EQ(parsed.nonbondedRanges.buffer, 0.05);
}

TEST(Keywords, CompleteTheChargeRegion) {
    // When one end is given the other lies 4 away: a start of 10 leads to 14, an end of 10 back to
    // 6. FARELECT without a number has a pair of its own, and KEEPFARELECT overrides even a 10
    // that was given.
    const std::tuple<const char*, double, double> cases[] = {{"", 2e32, 4e32},
                                                             {"FARELECT=10", 10, 14},
                                                             {"FARELECT2=10", 6, 10},
                                                             {"FARELECT", 7, 9.5},
                                                             {"FARELECT=10 KEEPFARELECT", 2e34, 4e36}};
    for (const auto& [text, start, end] : cases) {
        // The ranges are copied out because the temporary Parsed object ends with this statement.
        const NonbondedRanges ranges = Parsed(text).nonbondedRanges;
        EXPECT_EQ(std::pair(ranges.farElect, ranges.farElect2), std::pair(start, end)) << text;
    }
}

TEST(Keywords, SayWhatIsWrong) {
    // Order counts: NOBADKEYWORDS does not excuse the FOO before it, though it lets one after it
    // pass. Numbers must be finite and fit their type, so nan, 1e999 and 99999999999 are refused,
    // and so are steps of 0 or below. A region must not end before it starts, as 10 to 9 would.
    const std::pair<std::string, const char*> cases[] = {
        {"foo NOBADKEYWORDS", "\nInvalid CALVORO Mechanics option: FOO\n"},
        {"THAW=", "\nInvalid CALVORO Mechanics option: THAW=\n"},
        {"TOLB=x", "\n Invalid option for 'TOLB=X'\n"},
        {"TOLB=nan", "\n Invalid option for 'TOLB=NAN'\n"},
        {"FAR=1e999", "\n Invalid option"},
        {"PRINT=99999999999", "\n Invalid option"},
        {"GRID_STEP=0", "\n Invalid option"},
        {"DYN_STEP=-1", "\n Invalid option"},
        {"TOLB=0." + std::string(5000, '0') + "1", "\n Invalid option"},
        {"PRINTLEV=8", "\nInvalid print level\n"},
        {"TSOPT=1.5", "\nInvlaid value for TSOPT keyword (1.500000)\n"},
        {"SOLVENT=wine", "\nInvalid Solvation Method 'WINE'\n"},
        {"TOUCH=1.5", "\nEnd of 'touch' region (1.500000 VdW) is too large,\n"},
        {"NEAR=11", "\nEnd of 'near' region (11.000000 VdW) is too large,\n"},
        {"VDW=10 VDW2=9", "\nVan-der-Wall cuttof region is incorrect [10.000000..9.000000]\n"},
        {"VDW2=11", "\nEnd of 'VdW-switching region' region (11.000000 VdW) is too large,\n"},
        {"FARELECT=9 FARELECT2=8", "\nBeginning of the charge cuttof region (9.000000 A) is invalid\n"},
    };
    CapturedOutput output;
    for (const auto& [text, message] : cases) {
        const Parsed parsed(text);
        EXPECT_EQ(parsed.state, QLMIN_BAD_KEYWORD) << text;
        // take also empties the output, so each case sees only its own message. Some entries give
        // just the beginning of the text.
        EXPECT_THAT(output.take(), testing::StartsWith(message));
        // A refused TOLB must leave the default in place.
        EXPECT_EQ(parsed.keySettings.tolB, 0.0005) << text;
    }
}

}  // namespace
}  // namespace qlmin::test
