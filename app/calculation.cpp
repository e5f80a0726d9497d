// The calls by which a host runs a molecule, in their order.
#include "app/calculation.h"

#include <vector>

#include "app/record.h"

namespace app {
namespace {

// Takes one structure through the library and folds what happens into an Outcome. calculate builds
// the record, has it checked, and picks minimize or runDynamics by a flag of the molecule; both
// hand back a Run, so the steps after them are shared. The coordinates go back into the structure
// only after a run that succeeded or merely did not converge, and only those outcomes carry an
// energy.
struct Run {
    int32_t state;
    double energy = 0;
    bool stopped = false;
};

const char* describe(int32_t state) {
    switch (state) {
    case QLMIN_SUCCESS: return "succeeded";
    case QLMIN_BAD_INPUT: return "bad input";
    case QLMIN_NOT_CONVERGED: return "not converged";
    case QLMIN_BAD_KEYWORD: return "bad keyword";
    case QLMIN_MISSING_PARAMETERS: return "missing parameters";
    case QLMIN_SETUP_FAILED: return "the force field could not be set up";
    case QLMIN_OUT_OF_MEMORY: return "out of memory";
    case QLMIN_ENERGY_TOO_HIGH: return "energy above INITIALE";
    case QLMIN_FACTORISATION_FAILED: return "factorisation failed";
    default: return "failed";
    }
}

bool wasStopped(const MmMolecule& molecule) { return (molecule.resultFlags & QLMIN_RESULT_STOPPED) != 0; }

Run minimize(MmMolecule& molecule) {
    const int32_t state =
        startMmMinimize(&molecule, QLMIN_RUN_PLAIN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Called whatever the state; the energy and the flags are read only after it.
    finishMmMinimize(&molecule);
    return {state, molecule.finalEnergy, wasStopped(molecule)};
}

Run runDynamics(MmMolecule& molecule, int steps, const volatile std::sig_atomic_t& interrupted) {
    const auto n = static_cast<std::size_t>(molecule.nAtoms);
    std::vector<double> velocities(3 * n);
    std::vector<double> gradient(3 * n);
    std::vector<double> masses(n);
    std::vector<double> inverseMasses(n);
    // A generic parameter lets SetUp_FF and doDynamics1 share one argument list, so every step
    // works on the arrays that the setup was given.
    const auto call = [&](auto* routine) {
        return routine(&molecule, velocities.data(), gradient.data(), masses.data(), inverseMasses.data(),
                       molecule.keySettings.dynTemp, 0, 0, 0);
    };

    MM_init_shared(QLMIN_RUN_PLAIN, &molecule, nullptr);
    int32_t state = call(SetUp_FF);
    if (state != QLMIN_SUCCESS) return {state, molecule.finalEnergy};
    // The count drops after each step taken, so what is left tells an early end from a full run.
    // With 3 steps and a signal during the second, 1 is left and the run counts as stopped; a
    // signal during the third leaves 0, and it does not.
    for (; steps > 0 && state == QLMIN_SUCCESS && interrupted == 0; --steps) state = call(doDynamics1);
    const double potentialEnergy = molecule.dynTime > 0 ? molecule.progressEnergy : molecule.dynEnergy0;
    return {state, potentialEnergy, steps > 0};
}

/// Whether the archive was written; the library says why when it was not.
bool writeArchive(const MmMolecule& molecule) {
    std::vector<int32_t> codes(molecule.nAtoms);
    fingerPrintIsomer(molecule.nAtoms, molecule.bondTable, molecule.atomicNumbers, molecule.coords, codes.data());
    return doProps(molecule.ffContext, molecule.coords, codes.data()) == QLMIN_SUCCESS;
}

}  // namespace

Outcome calculate(Structure& structure, const Options& options, const volatile std::sig_atomic_t& interrupted) {
    const Record record = makeRecord(structure, options.keywords, {.propertyArchive = options.writesArchive});
    // A record that could not be built keeps its own state and never reaches the sanity check.
    const int32_t state = record.state != QLMIN_SUCCESS ? record.state : checkMmSanity(record.molecule.get());
    if (state != QLMIN_SUCCESS) return {false, describe(state)};

    MmMolecule& molecule = *record.molecule;
    const bool dynamics = (molecule.keyFlags2 & QLMIN_KEY2_DYNAMICS) != 0;
    const Run run = dynamics ? runDynamics(molecule, options.dynamicsSteps, interrupted) : minimize(molecule);
    if (run.state != QLMIN_SUCCESS && run.state != QLMIN_NOT_CONVERGED) return {false, describe(run.state)};

    // Results that were asked for and not saved fail the molecule, as one that did not converge does.
    const bool archived = !options.writesArchive || writeArchive(molecule);
    takeCoordinates(structure, molecule);
    // A stop is reported ahead of a lost archive, and that ahead of a run that did not converge.
    if (run.stopped) return {false, "stopped", run.energy};
    if (!archived) return {false, "property archive not saved", run.energy};
    return {run.state == QLMIN_SUCCESS, describe(run.state), run.energy};
}

}  // namespace app
