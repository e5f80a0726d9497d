/*
 * Turns each input from the fuzzing engine into one call of the target's tryInput, made inside a
 * scratch folder. Targets hand their records to runChecked or runDynamicsChecked, and both pass
 * through isReadyToRun, which checks the record, sets the shared iteration budget and installs the
 * callback that stops long runs. A refusal with a documented state is an acceptable outcome; an
 * undocumented state, contradictory flags or a non-finite result ends the process through require.
 * Sample molecules are read on first use and kept for later inputs.
 */
#include "fuzz/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "app/mdl_reader.h"

namespace qlmin::fuzz {
namespace {

/// Iterations times atoms.
constexpr int workBudget = 400;
// Global because the progress callback is a plain function pointer and can capture nothing;
// isReadyToRun sets it anew for each run.
constinit int iterationBudget = 0;

using Samples = std::map<std::string, app::Structure, std::less<>>;

Samples readSamples() {
    Samples samples;
    for (const auto& file : std::filesystem::directory_iterator(QLMIN_SOURCE_DIR "/tests/molecules")) {
        std::istringstream text(test::sourceFile("tests/molecules/" + file.path().filename().string()));
        // The key is the file name without its extension. A file that yields no structure makes
        // value() throw, so everything in the folder must be readable.
        samples[file.path().stem()] = app::MdlReader(text).next().value();
    }
    return samples;
}

const Samples& samples() {
    static const Samples all = readSamples();
    return all;
}

bool allFinite(const double* values, std::size_t count) {
    return std::all_of(values, values + count, [](double value) { return std::isfinite(value); });
}

// The factor is a std::size_t so that the product, and its square for the Hessian, is not computed
// in 32 bits.
std::size_t countCoordinates(const MmMolecule& molecule) { return std::size_t{3} * molecule.nAtoms; }

/// Keywords may rightly ask for any number of cycles, so the host watches the progress and stops the run.
bool isReadyToRun(MmMolecule& molecule) {
    const int32_t state = checkMmSanity(&molecule);
    requireDocumented(state);
    if (state != QLMIN_SUCCESS) return false;
    // Larger molecules get fewer iterations: 3 atoms allow 400 / 3 = 133, and 40 atoms allow 10.
    iterationBudget = workBudget / molecule.nAtoms;
    int32_t& interval = molecule.keySettings.printInterval;
    // With a budget of 10, an interval of 0 or 50 becomes 10, while -7 stays. Where long has 64
    // bits, widening first keeps std::abs defined for the lowest int32_t.
    if (interval == 0 || std::abs(long{interval}) > iterationBudget) interval = iterationBudget;
    // Clears the stop that the callback may have requested during an earlier run.
    MM_set_soft_kill(0);
    MM_SetMinimizeCB([](double* /*coords*/, double* /*energy*/, double* /*gradNorm*/, int32_t* iteration) {
        if (*iteration >= iterationBudget) MM_set_soft_kill(1);
    });
    return true;
}

void requireSoundResult(const MmMolecule& molecule) {
    const std::size_t n = countCoordinates(molecule);
    require(std::isfinite(molecule.finalEnergy), "a finite energy");
    require(std::isfinite(molecule.finalGradNorm), "a finite gradient norm");
    require(allFinite(molecule.coords, n), "finite coordinates");
    require(allFinite(molecule.translation, std::size(molecule.translation)), "a finite translation");
    require(molecule.hessian == nullptr || allFinite(molecule.hessian, n * n), "a finite Hessian");
    for (const Vec3 row : asVectors(molecule.orientation, 3)) {
        // takeCoordinates turns coordinates back with these rows, so a row of another length would
        // scale the structure along the way.
        require(std::abs(squaredLength(row) - 1) < 1e-6, "an orientation that keeps lengths");
    }
}

}  // namespace

// Aborts instead of throwing, so no catch clause in a target can swallow a broken promise.
void require(bool holds, const char* promise) {
    if (holds) return;
    std::cerr << "Broken promise: " << promise << '\n';
    std::abort();
}

void requireDocumented(int32_t state) {
    constexpr std::array states{QLMIN_SUCCESS,       QLMIN_BAD_INPUT,          QLMIN_NOT_CONVERGED,
                                QLMIN_BAD_KEYWORD,   QLMIN_MISSING_PARAMETERS, QLMIN_SETUP_FAILED,
                                QLMIN_OUT_OF_MEMORY, QLMIN_ENERGY_TOO_HIGH,    QLMIN_FACTORISATION_FAILED};
    // A new state has to be added to the list. Two names with the same value would fail here as
    // well.
    require(std::ranges::count(states, state) == 1, "a documented state");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

const app::Structure& sampleMolecule(std::string_view name) {
    // Static, because the function returns a reference that must outlive the call.
    static const app::Structure none;
    const auto found = samples().find(name);
    return found != samples().end() ? found->second : none;
}

std::string sampleMoleculeLines() {
    std::string lines;
    for (const auto& sample : samples()) lines += "molecule " + sample.first + '\n';
    return lines;
}

void runChecked(MmMolecule& molecule, int32_t runMethod) {
    if (!isReadyToRun(molecule)) return;
    const int32_t state =
        startMmMinimize(&molecule, runMethod, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Called whatever the state, and before the checks, which read the record as it stands after
    // finishing.
    finishMmMinimize(&molecule);
    requireDocumented(state);
    const uint32_t verdict = state == QLMIN_SUCCESS ? QLMIN_RESULT_SUCCEEDED : QLMIN_RESULT_FAILED;
    const uint32_t mask = QLMIN_RESULT_STATE_MASK | QLMIN_RESULT_SUCCEEDED | QLMIN_RESULT_FAILED;
    // The mask covers both verdict bits, so a failed run must have the failure bit set, the
    // success bit clear and its own state in the state bits. Other flags are ignored.
    require((molecule.resultFlags & mask) == (verdict | state), "result flags that repeat the state");
    if (state == QLMIN_SUCCESS) requireSoundResult(molecule);
}

void runDynamicsChecked(MmMolecule& molecule, int steps) {
    if (!isReadyToRun(molecule)) return;
    const std::size_t n = countCoordinates(molecule);
    std::vector<double> velocities(n), gradient(n), masses(molecule.nAtoms), inverseMasses(molecule.nAtoms);
    // SetUp_FF and doDynamics1 take the same arguments, so one generic lambda serves both and
    // hands them the same buffers from step to step.
    const auto succeeds = [&](auto* routine) {
        const double* box = molecule.boxSize;
        const int32_t state = routine(&molecule, velocities.data(), gradient.data(), masses.data(),
                                      inverseMasses.data(), molecule.keySettings.dynTemp, box[0], box[1], box[2]);
        requireDocumented(state);
        return state == QLMIN_SUCCESS;
    };
    molecule.dynTime = 0;
    MM_init_shared(QLMIN_RUN_PLAIN, &molecule, nullptr);
    if (!succeeds(SetUp_FF) || molecule.nShake > 0) return;  // a SHAKE that fails is meant to end the process
    // A step that fails with a documented state just ends the loop. With steps at 0 or below, only
    // the setup is tried.
    for (int step = 0; step < steps && succeeds(doDynamics1); ++step) {
        require(allFinite(molecule.coords, n) && allFinite(velocities.data(), n), "a finite trajectory");
    }
}

void exportProperties(const MmMolecule& molecule) {
    // Sized for the atoms that the record has room for, which can exceed nAtoms. The fingerprint
    // has to fill the codes before doProps receives them.
    std::vector<int32_t> codes(molecule.maxAtoms);
    fingerPrintIsomer(molecule.nAtoms, molecule.bondTable, molecule.atomicNumbers, molecule.coords, codes.data());
    doProps(molecule.ffContext, molecule.coords, codes.data());
}

void runSamples(std::initializer_list<const char*> names, const std::string& input,
                std::initializer_list<const char*> keywordChoices) {
    // The length of the input picks the keywords, so a given input repeats exactly: 10 bytes and 4
    // choices give index 2. The choices must not be empty.
    const char* keywords = std::data(keywordChoices)[input.size() % keywordChoices.size()];
    // The temporary record lives until the end of the full expression, so it outlasts the run and
    // is then freed.
    for (const char* name : names) runChecked(*app::makeRecord(sampleMolecule(name), keywords).molecule);
}

}  // namespace qlmin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const qlmin::test::ScratchJob job;
    const qlmin::test::CapturedOutput output;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(job.path(""));  // for the files of DUMP_XTRA
    // Built from a pointer range, so zero bytes in the input are kept.
    qlmin::fuzz::tryInput({data, data + size}, job);
    // Leaves the scratch folder before job is destroyed at the return.
    std::filesystem::current_path(before);
    return 0;
}
