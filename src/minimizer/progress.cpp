/*
 * Copies a run's energy, gradient norm and iteration count into the molecule and, where the run
 * method keeps live coordinates, the geometry too; a reported step then goes on to the host's
 * callback. Control comes back the other way through one flag, which the host sets and
 * isStopRequested() reads. The callbacks and the flag are shared by the whole process, not held
 * per molecule. A run method outside the known set only draws warnings, and the progress is still
 * written.
 */
#include "minimizer/progress.h"

#include <algorithm>
#include <csignal>

#include "platform/pause.h"
#include "support/key_flags.h"
#include "support/messages.h"
#include "support/molecule_view.h"

namespace qlmin {
namespace {

constinit MmProgressCallback minimizeCallback = nullptr;
constinit MmGiveUpTimeCallback giveUpTimeCallback = nullptr;
// A signal handler may set this while a run goes on, and volatile makes each test read it afresh.
// A request stands until the host passes 0.
constinit volatile std::sig_atomic_t softKill = 0;

// The range test relies on the methods from LiveAlias4 to LiveCoords having consecutive values.
bool keepsLiveCoords(int runMethod) {
    return runMethod == RunMethod::Threads ||
           (runMethod >= RunMethod::LiveAlias4 && runMethod <= RunMethod::LiveCoords);
}

bool isKnown(int runMethod) {
    return runMethod == RunMethod::Plain || runMethod == RunMethod::SharedMemory || keepsLiveCoords(runMethod);
}

// Nothing is shared with another thread or process, so taking and giving back the progress words only checks the
// method.
void wait_to_write(const MmMolecule& molecule) {
    if (!isKnown(molecule.runMethod)) mmPrintf("WARNING: unknown shared-memory method (wait_to_write)\n");
}

void release_sm(const MmMolecule& molecule) {
    if (molecule.runMethod == RunMethod::Threads) mmPrintf("WARNING: can't do shared-memory\n");
    if (!isKnown(molecule.runMethod)) mmPrintf("WARNING: unknown shared-memory method (release_sm)\n");
}

void writeSharedProgress(MmMolecule& molecule, std::span<const Vec3> xyz, Progress progress) {
    pauseForHost();
    molecule.progressEnergy = progress.energy;
    molecule.progressGradNorm = progress.gradNorm;
    molecule.progressIteration = progress.iteration;
    molecule.cyclesUsed = progress.iteration;
    // The words above are updated for every method; the coordinates need both a buffer and a
    // method that keeps them.
    if (molecule.liveCoords == nullptr || !keepsLiveCoords(molecule.runMethod)) return;

    const std::span<Vec3> live = asVectors(molecule.liveCoords, xyz.size());
    std::ranges::copy(xyz, live.begin());
    // Only the live copy is turned and shifted back into the molecule's orientation; `xyz` keeps
    // the minimizer's own frame.
    if (molecule.keyFlags & KeyFlag::Unrotate) {
        const Mat3 orientation = asMatrix(molecule.orientation);
        const Vec3 translation = asVector(molecule.translation);
        for (Vec3& position : live) position = orientation * position + translation;
    }
}

}  // namespace

void publishProgress(MmMolecule& molecule, std::span<const Vec3> xyz, Progress progress) {
    wait_to_write(molecule);
    writeSharedProgress(molecule, xyz, progress);
    release_sm(molecule);
}

void reportProgress(MmMolecule& molecule, std::span<const Vec3> xyz, Progress progress) {
    publishProgress(molecule, xyz, progress);
    // The callback gets pointers into the molecule itself, so it must cope with null live
    // coordinates when there is no buffer.
    if (minimizeCallback != nullptr) {
        minimizeCallback(molecule.liveCoords, &molecule.progressEnergy, &molecule.progressGradNorm,
                         &molecule.progressIteration);
    }
}

bool isStopRequested() { return softKill == 1; }

void destroy_shared(const MmMolecule& molecule) {
    if (!isKnown(molecule.runMethod)) mmPrintf("WARNING: unknown shared-memory method (destroy_shared)\n");
}

}  // namespace qlmin

// Returns the callback just installed, not the one it replaces; null turns the calls off.
MmProgressCallback MM_SetMinimizeCB(MmProgressCallback callback) { return qlmin::minimizeCallback = callback; }

MmGiveUpTimeCallback MM_SetGiveuptimeCB(MmGiveUpTimeCallback callback) { return qlmin::giveUpTimeCallback = callback; }

void MM_set_soft_kill(int32_t flag) { qlmin::softKill = flag != 0 ? 1 : 0; }
