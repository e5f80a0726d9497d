// What doProps adds to a job's archive, and what it leaves alone.
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "host/archive/prop_archive.h"

namespace qlmin::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string archiveName = "job.cvproparc";

// Sets the flag without which doProps writes nothing, then runs. The check is an EXPECT because
// ASSERT macros cannot be used in a function that returns a value.
TestMolecule finishedRun(const Structure& structure, const std::string& keywords = "") {
    TestMolecule record(structure, keywords);
    record->keyFlags |= QLMIN_KEY_PROPERTY_ARCHIVE;
    EXPECT_EQ(record.run(), 0);
    return record;
}

// Does what a host does after a run: it computes one fingerprint code per atom and passes the
// codes to doProps, whose state it returns.
int32_t exportRun(const TestMolecule& record) {
    std::vector<int32_t> codes(record->nAtoms);
    fingerPrintIsomer(record->nAtoms, record->bondTable, record->atomicNumbers, record->coords, codes.data());
    return doProps(record->ffContext, record->coords, codes.data());
}

class DoProps : public testing::Test {
protected:
    std::string text() const { return job.read(archiveName); }
    // The file is parsed again on each call, so the result shows what is on disk at that moment.
    PropertyList stored() const {
        TextFile file(text());
        return readPropArchive(file).properties;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const PropNode& node : stored()) names.push_back(node.propName);
        return names;
    }
    // Gives the values of the first entry with this name, or an empty list if there is none. Tests
    // that then use at() fail with an exception instead of reading past the end.
    std::vector<double> values(const std::string& name) const {
        for (const PropNode& node : stored()) {
            if (node.propName == name) return node.values;
        }
        return {};
    }
    // Counts every directory entry, links included, so a temporary file left behind by doProps
    // would show.
    auto filesInJob() const { return std::distance(fs::directory_iterator(job.path("")), {}); }

    const std::string foreign = sourceFile("tests/host/archive/every_entry.cvproparc");
    ScratchJob job;
    CapturedOutput output;
};

TEST_F(DoProps, StoresTheResultsOfARun) {
    const TestMolecule water = finishedRun(molecule("water"), "OPT PRINTLEV=1");
    EXPECT_EQ(exportRun(water), QLMIN_SUCCESS);
    EXPECT_THAT(text(), StartsWith(" Calvoro Properties Archive 6.0.12\n    \nPROP  VALUE MM_ENERGY 20 BEGIN\n"));
    EXPECT_THAT(names(), ElementsAre("MM_ENERGY", "GRADIENT", "GNORM", "MM_VDWRAD", "MM_ATOM_TYPES", "MM_ATOM_TDESC",
                                     "MM_CHARGE", "MM_DIPOLE", "MM_CHIRAL_FINGERPRINT"));
    EXPECT_THAT(values("MM_ATOM_TYPES"), ElementsAre(70, 31, 31));
    EXPECT_THAT(values("MM_CHARGE"), ElementsAre(-0.86, 0.43, 0.43));
    // Two bonds of 0.969 Å at 103.978°.
    EXPECT_NEAR(values("MM_DIPOLE").at(3), 0.86 * 0.969 * std::cos(0.90738) * 4.8026, 1e-3);
    // The oxygen carries -0.86 and 0.90738 is half the bond angle in radians, so the dipole along
    // the bisector is 0.86 x 0.969 x 0.6158 x 4.8026 = 2.4646, printed as 2.465.
    EXPECT_THAT(output.text(), HasSubstr("       Dipole Moment :    2.465 Debye\n"));

    // The old archive is removed so that the list below holds only what the SYBYL run writes.
    fs::remove(job.path(archiveName));
    const TestMolecule sybyl = finishedRun(molecule("water"), "SYBYL");
    // With a null pointer for the codes, the list below has no MM_CHIRAL_FINGERPRINT.
    doProps(sybyl->ffContext, sybyl->coords, nullptr);
    EXPECT_THAT(names(), ElementsAre("MM_ENERGY", "GRADIENT", "GNORM", "MM_ATOM_TYPES", "MM_ATOM_TDESC"));
}

// The run works in fewer variables than the 36 Cartesian coordinates of benzene, but the archive
// must hold all 36 components. Each is compared with an energy difference.
TEST_F(DoProps, StoresTheCartesianGradientOfASymmetricMolecule) {
    Structure swollen = molecule("benzene");
    for (app::Atom& atom : swollen.atoms) {
        // One factor for all coordinates stretches the bonds and keeps the symmetry, so the
        // gradient is not zero and the variables stay reduced.
        for (double& coordinate : atom.position) coordinate *= 1.03;
    }
    const TestMolecule record = finishedRun(swollen);
    // Without this guard the test could pass on a run that already used plain Cartesian variables
    // and had nothing to convert.
    ASSERT_LT(record.context().variables.nVariables(), 36);
    exportRun(record);
    const std::vector<double> gradient = values("GRADIENT");
    ASSERT_EQ(gradient.size(), 36U);
    double sum = 0;
    for (std::size_t k = 0; k < gradient.size(); ++k) {
        // A central difference: component k belongs to atom k / 3 and axis k % 3, and the two
        // energies lie 2e-5 apart in that coordinate. For k = 7 this moves y of atom 2.
        const auto energyAt = [&](double shift) {
            Structure moved = record.structure();
            moved.atoms[k / 3].position[k % 3] += shift;
            return singlePoint(moved, "");
        };
        EXPECT_NEAR(gradient[k], (energyAt(1e-5) - energyAt(-1e-5)) / 2e-5, 1e-4) << k;
        sum += square(gradient[k]);
    }
    // GNORM is the root of the sum of squares, not a mean over the components.
    EXPECT_NEAR(values("GNORM").at(0), std::sqrt(sum), 1e-5);
}

TEST_F(DoProps, GivesDummyAtomsNoRows) {
    Structure withDummy = molecule("water");
    withDummy.atoms.push_back({0, {3, 2, 1}});
    exportRun(finishedRun(withDummy));
    EXPECT_EQ(values("GRADIENT").size(), 9U);
    EXPECT_EQ(values("MM_CHARGE").size(), 3U);
    // The fingerprint is the exception: it keeps one code per atom, with 0 for the dummy, while
    // the gradient has 3 x 3 values and the charges three.
    EXPECT_THAT(values("MM_CHIRAL_FINGERPRINT"), ElementsAre(6, 1, 1, 0));
}

TEST_F(DoProps, KeepsTheEntriesOfOtherProgramsInEveryJobOfAProcess) {
    for (const std::string name : {"caffeine", "water"}) {
        for (const int level : {0, 3}) {
            // The lower-case gnorm stands for the same property as the GNORM of the job, so it
            // must be replaced and not kept beside it.
            job.write(archiveName, foreign + "PROP VALUE gnorm = 5\n");
            const TestMolecule record = finishedRun(molecule(name), "PRINTLEV=" + std::to_string(level));
            exportRun(record);
            // The second export has to replace the entries of the first instead of adding them
            // again.
            exportRun(record);
            EXPECT_THAT(text(), StartsWith(foreign + (level == 3 ? "PROP STRING SMILE_CV" : "PROP  VALUE MM_ENERGY")));
            // The foreign file brings 12 entries and the job adds 9, which makes 21. Print level 3
            // adds SMILE_CV for 22. A surviving gnorm or a doubled entry would raise the count.
            EXPECT_EQ(stored().size(), level == 3 ? 22U : 21U);
        }
    }
}

TEST_F(DoProps, TakesNoLineNotationFromAnEarlierMolecule) {
    // This run is never exported. It is there so that a line notation kept by the process, if any,
    // would turn up in the archive of the water that follows.
    finishedRun(molecule("ethanol"), "PRINTLEV=3");
    exportRun(finishedRun(molecule("water")));
    EXPECT_THAT(names(), Not(testing::Contains("SMILE_CV")));
}

// Each call lacks one thing that doProps needs: the flag, the context, the coordinates, or results
// in a context that was only just created. The count of 0 also rules out an empty file.
TEST_F(DoProps, DoesNothingWithoutTheFlagOrWithoutResults) {
    TestMolecule unasked(molecule("water"), "");
    unasked.run();
    exportRun(unasked);
    const TestMolecule record = finishedRun(molecule("water"));
    doProps(nullptr, record->coords, nullptr);
    doProps(record->ffContext, nullptr, nullptr);
    doProps(&createFFContext(*record.get()), record->coords, nullptr);
    EXPECT_EQ(filesInJob(), 0);
}

TEST_F(DoProps, LeavesTheOldArchiveWhenAWriteFails) {
    job.write(archiveName, foreign);
    const TestMolecule record = finishedRun(molecule("water"));
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // The limit leaves room for the old text and 100 bytes more, so the write fails part of the
    // way through. Only the soft limit is lowered, because a lowered hard limit could not be
    // raised again without privileges.
    const rlimit tight{foreign.size() + 100, usual.rlim_max};
    // By default this signal ends the process when a file outgrows the limit. Ignored, it lets the
    // write return an error that doProps can handle.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    const int32_t state = exportRun(record);
    // The limit and the signal handler hold for the whole process, so both are put back before any
    // check can write output.
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(state, QLMIN_SETUP_FAILED);
    EXPECT_EQ(text(), foreign);
    // One file means that no half-written copy stays beside the old archive.
    EXPECT_EQ(filesInJob(), 1);
    EXPECT_THAT(output.text(), HasSubstr("Error opening property-archive '" + job.path(archiveName).string() +
                                         "' file,\n   property not saved.\n"));
}

TEST_F(DoProps, DoesNotReplaceAnArchiveThatItCannotRead) {
    // The link names itself, so opening it fails with an error other than a missing file. doProps
    // must not take that for an absent archive and write a new one in its place.
    fs::create_symlink(archiveName, job.path(archiveName));
    EXPECT_EQ(exportRun(finishedRun(molecule("water"))), QLMIN_SETUP_FAILED);
    EXPECT_TRUE(fs::is_symlink(job.path(archiveName)));
    EXPECT_THAT(output.text(), HasSubstr("property not saved"));
}

TEST_F(DoProps, KeepsSymbolicLinksAndPermissions) {
    const TestMolecule record = finishedRun(molecule("water"));
    // The target does not exist yet, so the first export has to create it through the dangling
    // link.
    fs::create_symlink("target", job.path(archiveName));
    exportRun(record);
    // A newly created data file would normally lack the execute bit, so this mode lasts only if
    // the export preserves it.
    const fs::perms unusual = fs::perms::owner_all | fs::perms::group_write;
    fs::permissions(job.path("target"), unusual);
    job.write("target", foreign);
    exportRun(record);
    EXPECT_TRUE(fs::is_symlink(job.path(archiveName)));
    EXPECT_EQ(fs::status(job.path("target")).permissions(), unusual);
    EXPECT_THAT(job.read("target"), HasSubstr("MM_ENERGY"));
    EXPECT_EQ(filesInJob(), 2);
}

TEST_F(DoProps, WritesTheDebugInputsWithHeavyAtomsFirst) {
    const TestMolecule record = finishedRun(reordered(molecule("ethene"), std::array{2, 0, 3, 1, 4, 5}), "DUMP_XTRA");
    const fs::path before = fs::current_path();
    // The debug inputs go to the current directory. It is shared by the whole process and
    // therefore restored before the checks.
    fs::current_path(job.path(""));
    exportRun(record);
    fs::current_path(before);

    EXPECT_THAT(job.read("input.all"), StartsWith("MMFF94 SOPT LONGVDW printcoords nosymtry\nAll Atoms\n0 1\n   6 "));
    // The three columns are two atom numbers and a bond code. Atoms 1 and 2 are the carbons
    // wherever they stood in the input. The same bond has code 2 here, 0 in input.noH and 1 in
    // input.sing, and is absent from input.nbnd.
    EXPECT_THAT(job.read("input.all"), HasSubstr("ENDCART\nBONDS\n    2    1    2\n    3    1    1\n"));
    EXPECT_THAT(job.read("input.noH"), HasSubstr("BONDS\n    2    1    0\nENDBONDS\n"));
    EXPECT_THAT(job.read("input.sing"), HasSubstr("BONDS\n    2    1    1\nENDBONDS\n"));
    EXPECT_THAT(job.read("input.nbnd"), HasSubstr("ENDCART\nBONDS\nENDBONDS\n"));
    EXPECT_EQ(job.read("types"), "   1       CSP2     2\n   2       CSP2     2\n");
}

}  // namespace
}  // namespace qlmin::test
