// Starting and finishing a run by one of the host's run methods.
#include "qlmin.h"
#include "support/allocation.h"
#include "support/messages.h"
#include "support/molecule_view.h"

namespace qlmin {
namespace {

/// The value of `hostStatus` by which a host abandons a threaded run.
constexpr int hostAborted = 4;

// Names the method `PThreads` for `Threads` and `Shared-Memory` for any other value, so callers
// pass just the two methods that cannot run.
State refuse(int runMethod) {
    mmPrintf("WARNING: can't do %s\n", runMethod == RunMethod::Threads ? "PThreads" : "Shared-Memory");
    return State::MethodUnavailable;
}

// The old buffer goes before the new one is requested, so the two are not held together. The
// `size_t{1}` makes the whole size a `size_t` calculation. With `maxAtoms` 10 there are 33
// doubles, one atom's worth more than the maximum.
State renewLiveCoords(MmMolecule& molecule) {
    freeAndClear(molecule.liveCoords);
    return guardAllocation("Unable to allocate memory (1)\n", [&] {
        molecule.liveCoords = uncountedArray<double>(3 * (molecule.maxAtoms + std::size_t{1}));
    });
}

// A null destination means that the host does not want this address.
template <class T>
void handOut(T** destination, T* address) {
    if (destination != nullptr) *destination = address;
}

}  // namespace
}  // namespace qlmin

using namespace qlmin;

int32_t MM_init_shared(int32_t runMethod, MmMolecule* molecule, void* /*ignored*/) {
    if (molecule == nullptr) return code(State::BadInput);
    // Recorded before the method is judged, so a refused method stays in the molecule, where
    // `finishMmMinimize` reads it.
    molecule->runMethod = runMethod;
    mmSanityCheck(molecule);
    switch (runMethod) {
    case RunMethod::Plain:
    case RunMethod::LiveAlias4:
    case RunMethod::LiveAlias5:
    case RunMethod::LiveCoords: return code(State::Success);
    case RunMethod::SharedMemory:
    case RunMethod::Threads: return code(refuse(runMethod));
    default:
        mmPrintf("WARNING: unknown shared-memory method %d (init_shared)\n", runMethod);
        return code(State::MethodUnavailable);
    }
}

int32_t startMmMinimize(MmMolecule* molecule, int32_t runMethod, int32_t** iteration, int32_t** hostStatus,
                        double** energy, double** gradNorm, double** coords, double** orientation, double** hessian) {
    if (molecule == nullptr) return code(State::BadInput);
    // Called for its warning alone. The result is dropped, and the test of `live` below returns
    // `Unsupported` for this method.
    if (runMethod == RunMethod::SharedMemory) refuse(runMethod);
    const bool live = runMethod == RunMethod::LiveCoords || runMethod == RunMethod::Threads;
    if (!live && runMethod != RunMethod::Plain) return code(State::Unsupported);
    if (const State state = live ? renewLiveCoords(*molecule) : State::Success; failed(state)) return code(state);

    // Handed out before the run, so that the host's callbacks can use them.
    handOut(iteration, &molecule->progressIteration);
    handOut(hostStatus, &molecule->hostStatus);
    handOut(energy, &molecule->progressEnergy);
    handOut(gradNorm, &molecule->progressGradNorm);
    handOut(coords, runMethod == RunMethod::Threads ? molecule->liveCoords : molecule->coords);
    handOut(orientation, &molecule->orientation[0]);

    // `Threads` gets this far with its addresses handed out, but `MM_init_shared` refuses it, so
    // `doMinimize` is not called and its code goes back to the host.
    int32_t state = MM_init_shared(runMethod, molecule, nullptr);
    if (!failed(State{state})) state = doMinimize(molecule);
    // This copies the pointer's value and not the address of the member, so it has to wait until
    // the run can no longer change it. It is handed out after a failed run too.
    handOut(hessian, molecule->hessian);
    return state;
}

int32_t finishMmMinimize(MmMolecule* molecule) {
    if (molecule == nullptr) return code(State::BadInput);
    // The verdict rests on the `runMethod` that `MM_init_shared` stored. Only `Threads` looks at
    // `hostStatus`.
    switch (molecule->runMethod) {
    case RunMethod::Plain: return code(State::Success);
    case RunMethod::Threads: return code(molecule->hostStatus == hostAborted ? State::HostAborted : State::Success);
    default: return code(State::Unsupported);
    }
}
