// The chain from MMFF94 or CHARMM to SYBYL to X.
#include <gmock/gmock.h>

#include "common/fixtures.h"
#include "forcefield/hand_sum.h"
#include "forcefield/parameter_text.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

constexpr const char* fromMerck = "Fatal Error in determining Merck Atom types. Trying Sybyl\n";
constexpr const char* fromCharmm = "Fatal Error in determining Charmm Atom types. Trying Sybyl\n";
constexpr const char* fromSybyl = "Fatal Error in determining Sybyl Atom types. Trying X\n";

// First runs with PURE, where the set-up must fail with `pureState` and try nothing else, then
// without it, where the energy must be that of SYBYL.
void expectSybylTakesOver(const std::string& name, const std::string& keywords, const char* message,
                          int pureState = QLMIN_SETUP_FAILED) {
    SCOPED_TRACE(name + ' ' + keywords);
    const Structure structure = strained(name);
    const CapturedOutput output;
    EXPECT_EQ(TestMolecule(structure, keywords + " PURE").run(), pureState);
    // Has to be checked before the next run, because the captured text accumulates and the
    // fall-back prints "Trying" itself.
    EXPECT_THAT(output.text(), testing::Not(HasSubstr("Trying")));

    EXPECT_NEAR(singlePoint(structure, keywords), singlePoint(structure, "SYBYL"), 1e-9);
    EXPECT_THAT(output.text(), HasSubstr(message));
}

TEST(FallBack, FromAnUnreadableMmffFileGivesSybylsOwnEnergy) {
    const ScratchJob job;
    job.write("MMFF94.cvp", "$BEGIN PROP\n1 6\n$END\n");
    // Parsed parameters are cached. Without this a table read by an earlier test would serve, and
    // the broken file would never be opened.
    freeFmercks();
    for (const char* keywords : {"MMFF94", "MMFFUB"}) expectSybylTakesOver("paracetamol", keywords, fromMerck);
}

TEST(FallBack, FromEveryStageOfCharmmGivesSybylsOwnEnergy) {
    const CharmmJob job;
    // Atoms of no lipid type need leave to estimate, and CHARMM has no estimates of its own.
    expectSybylTakesOver("paracetamol", "CHARMM", fromCharmm, QLMIN_MISSING_PARAMETERS);

    job.rewrite(replaced(charmmFile(), "HOL   OHL", "!"));  // the last bond of the molecule
    expectSybylTakesOver("ethanol", "CHARMM", fromCharmm);

    // Now there is no file at all, so the chain must also start from a failure to open it.
    std::filesystem::remove(job.path("jobCHARMM.cvp"));
    expectSybylTakesOver("ethanol", "CHARMM", "Error opening CHARMM parameter file\nError finding charmm parameters\n");
}

TEST(FallBack, EndsAtXWithNothingLeftOfTheOthers) {
    const ScratchJob job;
    job.write("MMFF94.cvp", "$BEGIN PROP\n1 6\n$END\n");
    job.write("SYBYL.cvp", replaced(sybylFile(), "ENDTORSION", ""));  // fails with bonds and angles built
    freeFmercks();
    const Structure benzene = strained("benzene");
    // Worked out before the capture begins and used as the yardstick: any bond or angle left by a
    // force field that gave up would shift the energies below.
    const double direct = singlePoint(benzene, "XONLY");
    CapturedOutput output;
    for (const auto& [keywords, message] :
         {std::pair{"SYBYL", fromSybyl}, {"MMFF94", fromMerck}, {"CHARMM", fromCharmm}}) {
        EXPECT_NEAR(singlePoint(benzene, keywords), direct, 1e-9) << keywords;
        // take() empties the capture, so each keyword has to produce both messages itself. For
        // SYBYL the two are the same.
        EXPECT_THAT(output.take(), testing::AllOf(HasSubstr(message), HasSubstr(fromSybyl)));
    }
    // The leftovers must not disturb an optimisation either.
    EXPECT_EQ(TestMolecule(benzene, "MMFF94 OPT").run(), QLMIN_SUCCESS);
}

}  // namespace
}  // namespace qlmin::test
