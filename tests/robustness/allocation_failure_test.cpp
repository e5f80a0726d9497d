// Fails every allocation of every kind of run in turn: once alone, and once with all that follow it.
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <limits>

#include "common/fixtures.h"
#include "forcefield/parameter_text.h"
#include "forcefield/sandwich.h"
#include "robustness/heap.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

// Requests are numbered from 0 and do not reach this, so an attempt with this number runs without
// a failure.
constexpr int64_t never = std::numeric_limits<int64_t>::max();
// Sizes the fixed arrays below, which take 3 * nAtoms values; no molecule used with them may have
// more atoms.
constexpr int maxAtoms = 64;
constexpr std::size_t nEnergies = 20;

/// The one shortage that is reported as a failed set-up.
constexpr const char* noRoomForExclusions = "Unable to allocate memory for list of non-long-range pairs\n";

bool tellsOfShortage(const std::string& text) {
    const auto phrases = {"Unable to allocate ",
                          "Unable to expand ",
                          "Unable to create memory",
                          "Unable to realloc ",
                          "Could not allocate memory",
                          "Error allocating memory",
                          "out of memory",
                          "Error in initial energy calculation"};
    return std::ranges::any_of(phrases, [&](const char* phrase) { return text.find(phrase) != std::string::npos; });
}

// ---- What a host does. None of it allocates. ---------------------------------------------------------------------

struct Result {
    int state = QLMIN_SUCCESS;
    double energy = 0;
    double curvature = 0;  ///< the trace of the Hessian, if there is one

    // Compares doubles exactly, so like runs must agree to the last bit; a NaN equals nothing,
    // itself included.
    bool operator==(const Result&) const = default;
};

// A failed sanity check returns before the start; after that, the finish is called even if the
// start failed. The curvature sums the diagonal of a flat square matrix: for water the size is 9,
// so entries 0, 10, 20 up to 80. It stays 0 if the run fails or gives no Hessian.
Result runBy(int method, MmMolecule* molecule) {
    Result result{checkMmSanity(molecule)};
    if (result.state != QLMIN_SUCCESS) return result;
    double* hessian = nullptr;
    result.state = startMmMinimize(molecule, method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &hessian);
    finishMmMinimize(molecule);
    result.energy = molecule->finalEnergy;
    const int size = result.state == QLMIN_SUCCESS && hessian != nullptr ? 3 * molecule->nAtoms : 0;
    for (int k = 0; k < size; ++k) result.curvature += hessian[k * size + k];
    return result;
}

Result run(MmMolecule* molecule) { return runBy(QLMIN_RUN_PLAIN, molecule); }
Result runLive(MmMolecule* molecule) { return runBy(QLMIN_RUN_LIVE_COORDS, molecule); }

/// Second derivatives of the molecule blown up until many pairs change their class and atoms leave the grid.
Result evaluateSwollen(MmMolecule* molecule) {
    if (const Result start = run(molecule); start.state != QLMIN_SUCCESS) return start;
    const int32_t n = 3 * molecule->nAtoms;
    const int32_t request = 0x12;
    std::array<double, 3 * maxAtoms> x{};
    // Scales a copy about the origin: a distance of 1.5 becomes 6, while the molecule keeps its
    // own coordinates.
    std::transform(molecule->coords, molecule->coords + n, x.begin(), [](double value) { return 4 * value; });
    std::array<double, nEnergies> energies{};
    int32_t status = 0;
    calceg_(&n, x.data(), energies.data(), nullptr, nullptr, nullptr, nullptr, &request, &status, molecule->ffContext);
    // A shortage shows here as a NaN energy and is turned into a state, so that expectHonest can
    // judge it like a failed run.
    return {std::isnan(energies[0]) ? QLMIN_OUT_OF_MEMORY : QLMIN_SUCCESS, energies[0]};
}

/// From the start, as a host would after a failure.
Result simulate(MmMolecule* molecule) {
    std::array<double, 3 * maxAtoms> input{}, velocities{}, gradient{}, masses{}, inverseMasses{};
    const auto call = [&](decltype(&SetUp_FF) routine) {
        return routine(molecule, velocities.data(), gradient.data(), masses.data(), inverseMasses.data(), 900, 0, 0, 0);
    };
    std::copy_n(molecule->coords, 3 * molecule->nAtoms, input.begin());
    // The same molecule is simulated again after a failure, so these fields must be set back
    // before the set-up.
    molecule->dynTime = 0;
    molecule->nShake = molecule->nConstraints;
    int state = checkMmSanity(molecule);
    if (state == QLMIN_SUCCESS) state = call(SetUp_FF);
    for (int step = 0; step < 30 && state == QLMIN_SUCCESS; ++step) state = call(doDynamics1);
    // Under a passing shortage memory is back by now, so the refusal must come from the failure
    // before it. If the step is accepted, the state becomes one that expectHonest rejects.
    if (state != QLMIN_SUCCESS && call(doDynamics1) == QLMIN_SUCCESS) state = QLMIN_UNSUPPORTED;  // must be refused
    std::copy_n(input.begin(), 3 * molecule->nAtoms, molecule->coords);
    return {state, molecule->progressEnergy};
}

// ---- Runs --------------------------------------------------------------------------------------------------------

enum class Files { Cached, Unread, BrokenMmff, BrokenMmffAndSybyl };

struct Scenario {
    const char* name;
    const char* molecule;
    const char* keywords;
    std::vector<const char*> messages;  ///< each must be heard for some allocation
    Result (*action)(MmMolecule*) = run;
    Files files = Files::Cached;
    std::vector<Constraint> constraints;
    std::vector<int> frozenAtoms;
};

// GoogleTest finds this by argument-dependent lookup and shows the keywords of a scenario, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.keywords; }

// clang-format off
const Scenario scenarios[] = {
    {"Mmff94", "pyridine", "MMFF94 NOSYMTRY OPT",
     {"holding Molecules params", "Merck ForceField Calc. (1)", "Merck Charges", "atoms list", "store fragments",
      "ring search", "ring list", "bond tables", "VDW tables", "Angle/Oop tables", "Torsion tables", "1-4 interactions",
      noRoomForExclusions, "geomtric parameters", "room for pair list", "sparse (preconditioned) hessian",
      "symetry in 'internal' coords", "gradient memory"}},
    {"Mmff94File", "water", "MMFF94S SOLVENT=SM50R NOSYMTRY",
     {"bond type data", "bond parameter file", "bond-charge parameter file", "Solvent type data", "angle type data",
      "torsion type data"}, run, Files::Unread},
    {"MmffUb", "ethanol", "MMFFUB NOSYMTRY"},
    {"LigandPoints", "sandwich", "MMFF94 NOSYMTRY", {"eta/ligand list", "store in angle tables"}},
    {"Sybyl", "pyridine", "SYBYL NOSYMTRY", {"bond tables", "Angle/Oop tables", "Torsion tables", "14 interactions"}},
    {"X", "pyridine", "XONLY NOSYMTRY", {"bond tables", "VDW tables", "Error in X"}},
    {"CharmmFile", "ethanol", "CHARMM NOSYMTRY", {"charmm dictionary", "bond type data"}, run, Files::Unread},
    {"CharmmToSybyl", "pyridine", "CHARMM NOSYMTRY", {"Trying Sybyl"}},
    {"Mmff94ToSybyl", "ethene", "MMFF94 NOSYMTRY", {"Trying Sybyl"}, run, Files::BrokenMmff},
    {"Mmff94ToX", "ethene", "MMFF94 NOSYMTRY", {"Trying X"}, run, Files::BrokenMmffAndSybyl},
    {"Optimisation", "butanol", "MMFF94 OPT NOSYMTRY",
     {"PCG-minimizer (1)", "PCG-minimizer (1.1)", "PCG-minimizer(2)", "PCG-minimizer(3)"}},
    {"Symmetry", "ammonia", "MMFF94 OPT SECOND", {"(symmetry)"}},
    {"SymmetrySearch", "lopsided water", "MMFF94 TOLSYM=-0.001", {"(symmetry)", "Symmetry Improvement"}},
    {"Constraints", "hydrogen_peroxide", "MMFF94 OPT NOSYMTRY", {"Merck ForceField Calc. (2)", "store constraints"}, run, Files::Cached,
     {{{2, 3}, 2.5}, {{2, 0, 1}, 105}, {{2, 0, 1, 3}, 100}}},
    {"Thaw", "hydrogen_peroxide", "MMFF94 OPT NOSYMTRY THAW=1 PRINTLEV=1", {"Removing (thawing)"}, run, Files::Cached,
     {{{0, 1}, 1.6}, {{2, 0, 1, 3}, 110}}},
    {"FrozenAtoms", "ethanol", "MMFF94 OPT PARTIAL FREQ", {"FREQ calculation"}, run, Files::Cached, {}, {0, 1, 2}},
    {"SasaSolvent", "ethanol", "MMFF94 OPT NOSYMTRY SOLVENT=SASA_FG", {"SOLVENT tables", "sorted grid"}},
    {"Sm5Solvent", "ethanol", "MMFF94 NOSYMTRY SOLVENT=SM50R", {"Solvation calculation"}},
    {"Multipoles", "hexadecanol", "MMFF94 NOSYMTRY FARMPM", {"generating Oct Tree", "growth of sorted grid"},
     evaluateSwollen},
    {"Frequencies", "water", "MMFF94 OPT FREQ CHECK_HESS", {"FREQ calculation"}},
    {"AnalyticFrequencies", "ethanol", "MMFF94 NOSYMTRY FREQ_APPROX", {"FREQ calculation"}},
    {"LiveCoordinates", "water", "MMFF94 OPT NOSYMTRY UNROTATE", {"memory (1)"}, runLive},
    {"Mmff94Reports", "hydrogen_peroxide", "MMFF94 OPT NOSYMTRY PRINTLEV=7", {"SMILE conversion"}},
    {"SybylReports", "ethene", "SYBYL NOSYMTRY PRINTLEV=7"},
    {"HostEvaluation", "butanol", "MMFF94 NOSYMTRY", {"in calcEG"}, evaluateSwollen},
    {"Dynamics", "butanol", "MMFF94 DO_DYNAMICS", {"space for Shake"}, simulate, Files::Cached, {{{0, 1}, 1.52}}},
    {"MultipoleDynamics", "ethanol", "MMFF94 DO_DYNAMICS FARMPM", {}, simulate},
};
// clang-format on

Structure structureNamed(const std::string& name) {
    // Two names are made here and the others go to the fixtures. The lopsided water has one atom
    // shifted by 0.03 along x, so it is no longer quite symmetric and the symmetry search has
    // something to mend.
    if (name == "sandwich") return ferrocene();
    if (name != "lopsided water") return molecule(name);
    Structure water = molecule("water");
    water.atoms[1].position[0] += 0.03;
    return water;
}

/// What came of one failure.
struct Trial {
    // Whether the numbered allocation was reached, not whether the run failed: the C++ library may
    // absorb the failure and the run still succeed.
    bool hasFailed = false;
    std::string text;
    Result first, second;  ///< with the failure, and of the same molecule afterwards
};

class AllocationFailure : public testing::TestWithParam<Scenario> {
protected:
    AllocationFailure() {
        const Files files = GetParam().files;
        // Relies on the order of Files: both broken kinds spoil the MMFF94 file, the last one the
        // SYBYL file as well.
        if (files >= Files::BrokenMmff) job_.write("MMFF94.cvp", "$BEGIN PROP\n1 6\n$END\n");
        if (files == Files::BrokenMmffAndSybyl) job_.write("SYBYL.cvp", replaced(sybylFile(), "ENDTORSION", ""));
        // Drops what earlier tests in this process have loaded. With Files::Cached the first
        // attempt, which meets no failure, loads the files again, and later attempts find them
        // there.
        forgetFiles();
    }

    void attempt(int64_t number, Shortage shortage, Trial& trial) {
        const Scenario& scenario = GetParam();
        // Repeated for each attempt, so that reading the files falls among the numbered
        // allocations every time.
        if (scenario.files == Files::Unread) forgetFiles();
        // Built before the counting starts, so its own allocations neither fail nor shift the
        // numbers, and destroyed on return, so the block count can be compared between attempts.
        const TestMolecule subject(structure_, scenario.keywords, scenario.constraints, scenario.frozenAtoms);
        trial.hasFailed = failsAt(number, shortage, trial.text, [&] { trial.first = scenario.action(subject.get()); });
        // Runs the same molecule again with memory back, even after a lasting shortage, since
        // failsAt has ended. If the first run succeeded there is nothing to recover from, and its
        // result stands for both.
        trial.second = trial.first.state == QLMIN_SUCCESS ? trial.first : scenario.action(subject.get());
    }

private:
    /// CHARMM keeps its file until one under another path is found wanting.
    void forgetFiles() const {
        freeFmercks();
        const CharmmJob other("BONDS\nnonsense\n");
        TestMolecule(structure_, "CHARMM PURE NOSYMTRY").run();
    }

    const CharmmJob job_;
    const Structure structure_ = structureNamed(GetParam().molecule);
};

// Accepts two outcomes: the right result to the last bit, or a reported shortage after which the
// same molecule can be run with success.
void expectHonest(const Trial& trial, const Result& right) {
    if (trial.first.state == QLMIN_SUCCESS) {  // the standard library can do without some of its buffers
        EXPECT_EQ(trial.first, right);
        return;
    }
    const bool exclusions = trial.text.find(noRoomForExclusions) != std::string::npos;
    EXPECT_EQ(trial.first.state, exclusions ? QLMIN_SETUP_FAILED : QLMIN_OUT_OF_MEMORY);
    EXPECT_TRUE(tellsOfShortage(trial.text));
    // An optimisation resumes from where it stopped, and so ends elsewhere within its tolerance.
    EXPECT_EQ(trial.second.state, QLMIN_SUCCESS);
    EXPECT_NEAR(trial.second.energy, right.energy, 1e-4);
    // The tolerance is relative, so a trace of 5000 may differ by 0.5. Without a Hessian both
    // values and the tolerance are 0, which still passes.
    EXPECT_NEAR(trial.second.curvature, right.curvature, 1e-4 * right.curvature);
}

TEST_P(AllocationFailure, IsReportedAndLeavesNothingBehind) {
    Trial trial;
    // Moves the text from the string's own small buffer to the heap before the blocks are counted.
    // Later growth swaps one block for another and leaves the count alone.
    trial.text.reserve(1000);
    attempt(never, Shortage::Passing, trial);
    const Result right = trial.first;
    ASSERT_EQ(right.state, QLMIN_SUCCESS) << trial.text;

    std::vector<const char*> unheard = GetParam().messages;
    // Taken after the first attempt has filled the caches, and after the vector and the text have
    // their blocks, so the count must come back to this after each failure.
    const int64_t blocks = heapInUse().blocks;
    for (const Shortage shortage : {Shortage::Passing, Shortage::Lasting}) {
        // The comma makes each attempt run before its result is tested. A run with three
        // allocations fails at 0, 1 and 2; number 3 is not reached, so hasFailed is false and the
        // loop ends.
        for (int64_t number = 0; attempt(number, shortage, trial), trial.hasFailed; ++number) {
            expectHonest(trial, right);
            ASSERT_FALSE(HasFailure()) << "allocation " << number << ":\n" << trial.text;
            ASSERT_EQ(heapInUse().blocks, blocks) << "allocation " << number << ":\n" << trial.text;
            std::erase_if(unheard, [&](const char* text) { return trial.text.find(text) != std::string::npos; });
        }
        // The attempt that ended the loop met no failure, and it must match the first one exactly
        // after all the failed ones.
        EXPECT_EQ(trial.first, right);
    }
    // A message left over means that no failed allocation brought it out, so the scenario does not
    // cover what it lists.
    EXPECT_THAT(unheard, testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Runs, AllocationFailure, testing::ValuesIn(scenarios),
                         [](const auto& scenario) { return scenario.param.name; });

// ---- Before and after a run --------------------------------------------------------------------------------------

/// Stops at the first call that fails. There are more hints than their table has room for at first.
int32_t describe(MmMolecule*& record, const Structure& structure) {
    int32_t state = QLMIN_SUCCESS;
    record = createMmMolecule(maxAtoms, 2, "CONSTRAIN", &state);
    for (int32_t id = 0; const app::Atom& atom : structure.atoms) {
        if (state == QLMIN_SUCCESS) state = setMmAtom(record, ++id, atom.atomicNumber, "", 0, atom.position.data(), 0);
    }
    for (const app::Bond& bond : structure.bonds) {
        if (state == QLMIN_SUCCESS) state = setMmBond(record, bond.from + 1, bond.to + 1, bond.type);
    }
    if (state != QLMIN_SUCCESS) return state;
    // No state is taken from this call, so a shortage in it has to surface in one of the later
    // ones.
    setMmCons(record, 1, 2, 0, 0, 1.6, 0);
    state = setMmKeys(record, "BUFFER=10 MMFF94 NOSYMTRY FFHINT=C1~~CR");
    for (int k = 0; k < 12 && state == QLMIN_SUCCESS; ++k) {
        char hint[] = "CR";
        state = addHint(1, hint, &record->hintTable, &record->hintCount, &record->hintCapacity, record->atomHints);
    }
    return state != QLMIN_SUCCESS ? state : checkMmSanity(record);
}

TEST(AllocationFailureInDescribing, LeavesARecordThatCanBeFreed) {
    const Structure structure = molecule("ethanol");
    std::string text;
    text.reserve(1000);
    const int64_t blocks = heapInUse().blocks;
    for (int64_t number = 0; !HasFailure(); ++number) {
        MmMolecule* record = nullptr;
        int32_t state = QLMIN_SUCCESS;
        const bool hasFailed = failsAt(number, Shortage::Passing, text, [&] { state = describe(record, structure); });
        EXPECT_EQ(state, hasFailed ? QLMIN_OUT_OF_MEMORY : QLMIN_SUCCESS) << number;
        // Number 0 is the record itself; any later failure must still give the caller a record to
        // free.
        EXPECT_EQ(record == nullptr, number == 0);
        if (record != nullptr) {
            EXPECT_EQ(tellsOfShortage(text), hasFailed) << number;
            // A record whose creation failed part-way must also be refused by the sanity check.
            EXPECT_TRUE(record->createStatus == QLMIN_SUCCESS || checkMmSanity(record) != QLMIN_SUCCESS) << number;
        }
        freeMmMolecule(record);
        EXPECT_EQ(heapInUse().blocks, blocks) << number;
        if (!hasFailed) break;
    }
}

TEST(AllocationFailureInArchiving, LeavesTheOldArchiveWhole) {
    const std::string fileName = "job.cvproparc";
    const std::string old =
        " Another program's archive\n    \nPROP  VALUE HEAT = -56.2\nPROP STRING METHOD = \"AM1\"\n";
    const ScratchJob job;
    TestMolecule subject(molecule("water"), "MMFF94 PRINTLEV=1");
    subject->keyFlags |= QLMIN_KEY_PROPERTY_ARCHIVE;
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const std::array<int32_t, maxAtoms> codes{};
    const auto archive = [&] { doProps(subject->ffContext, subject->coords, codes.data()); };
    std::string text;
    text.reserve(1000);
    job.write(fileName, old);
    // One undisturbed pass gives the merged archive to compare with, before any failure.
    archive();
    const std::string merged = job.read(fileName);
    ASSERT_THAT(merged, testing::AllOf(HasSubstr("HEAT"), HasSubstr("MM_ENERGY")));

    job.write(fileName, old);
    const int64_t blocks = heapInUse().blocks;
    for (const Shortage shortage : {Shortage::Passing, Shortage::Lasting}) {
        for (int64_t number = 0; failsAt(number, shortage, text, archive); ++number) {
            ASSERT_THAT(text, HasSubstr("property not saved")) << number;
            ASSERT_EQ(job.read(fileName), old) << number;
            // The archive must be the one entry in the folder, so a failed attempt may leave no
            // temporary file behind.
            ASSERT_EQ(std::distance(std::filesystem::directory_iterator(job.path("")), {}), 1) << number;
            ASSERT_EQ(heapInUse().blocks, blocks) << number;
        }
        // The pass that ended the loop met no failure and so wrote the archive; the old one is
        // then put back for the other kind of shortage.
        EXPECT_EQ(job.read(fileName), merged);
        job.write(fileName, old);
    }
}

}  // namespace
}  // namespace qlmin::test
