// Molecular dynamics by the velocity-Verlet scheme, one step per call.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "context/reports.h"
#include "energy/calc_eg.h"
#include "energy/crd_map.h"
#include "host/mass_file.h"
#include "host/molecule.h"
#include "host/shake.h"
#include "host/stage.h"
#include "minimizer/progress.h"
#include "platform/random.h"
#include "support/allocation.h"
#include "support/messages.h"
#include "support/number_format.h"

namespace qlmin {
namespace {

// A kilocalorie is 4184 J and one u·Å²/ps² is 10 J/mol, hence 4184 / 10.
constexpr double accelerationUnit = 418.4;   ///< kcal/mol/Å/u to Å/ps²
// One u is 1e-3 kg/mol and one Å/ps is 100 m/s, so the product is 1e-3 * 100² = 10 J/mol.
constexpr double joulesPerKineticUnit = 10;  ///< u·Å²/ps² to J/mol
constexpr double kcalPerJoule = 0.0002390057361376673;
constexpr double kelvinPerJoule = 0.12022463251237142;  ///< 1/R
constexpr double thermostatTime = 0.02;                 ///< ps
// A fixed seed gives the same starting directions on each fresh start, so runs can be repeated.
constexpr uint32_t velocitySeed = 1238;
// Stored in cyclesUsed to tell dynamicsStep that the host's array does not hold accelerations yet.
constexpr int beforeFirstStep = -1;

// The multiple-time-step schedule is an odometer: a level whose counter reaches its limit hands the step to the next.
// Every level in use evaluates all forces; the upper two also re-classify the pairs.
constexpr int mtsLowestLevel = 4;
constexpr int mtsTopLevel = 6;
constexpr std::array<int, mtsTopLevel + 1> mtsLimits{0, 0, 0, 0, 5, 9, 0};
// The counters start at their limits, so the first step carries all the way to the top level. They
// and stepsSinceReport belong to the process, not to a molecule: runs that alternate between
// molecules share them.
constinit std::array<int, mtsTopLevel + 1> mtsCounters = mtsLimits;
constinit int stepsSinceReport = 0;

int nextMtsLevel() {
    int level = mtsLowestLevel;
    // After the first step, four steps in a row stay at level 4 and the fifth reaches level 5.
    // Every ninth of those goes on to level 6, which is thus visited every 5 * 9 = 45 steps. The
    // top counter is not reset here and counts the visits.
    for (; ++mtsCounters[level] >= mtsLimits[level] && level < mtsTopLevel; ++level) mtsCounters[level] = 0;
    return level;
}

uint32_t requestAt(int level) {
    constexpr uint32_t forces = Request::Gradient | Request::StretchesApart;
    return level == mtsLowestLevel ? forces : forces | Request::Reclassify;
}

/// The molecule and the host's arrays. An atom that does not move by itself has an inverse mass of 0.
struct System {
    // The spans look straight into the host's arrays. A System is built anew for each call and
    // must not outlive it.
    MmMolecule& molecule;
    std::span<Vec3> velocities;
    std::span<Vec3> accelerations;  ///< the host's "gradient" array
    std::span<double> masses;
    std::span<double> inverseMasses;
    double targetTemperature;
};

/// Takes in the arguments of an export; nothing when they cannot be used.
std::optional<System> systemOf(MmMolecule* molecule, double* velocities, double* gradient, double* masses,
                               double* inverseMasses, double temperature, Vec3 box) {
    // The negated comparison also turns away a temperature that is not a number.
    if (molecule == nullptr || molecule->nAtoms <= 0 || velocities == nullptr || gradient == nullptr ||
        masses == nullptr || inverseMasses == nullptr || !(temperature >= 0)) {
        mmPrintf("Error: dynamics need atoms, four arrays and a temperature of 0 K or more\n");
        return std::nullopt;
    }
    molecule->pointGroup[0] = '\0';
    asVector(molecule->boxSize) = box;
    const auto n = static_cast<std::size_t>(molecule->nAtoms);
    return System{*molecule,   asVectors(velocities, n), asVectors(gradient, n),
                  {masses, n}, {inverseMasses, n},       temperature};
}

/// J/mol.
double kineticEnergy(const System& system) {
    // A mass of 12 at 5 Å/ps adds 12 * 25 = 300, which makes 0.5 * 10 * 300 = 1500 J/mol.
    double sum = 0;
    for (std::size_t i = 0; i < system.masses.size(); ++i) {
        sum += system.masses[i] * squaredLength(system.velocities[i]);
    }
    return 0.5 * joulesPerKineticUnit * sum;
}

double temperatureOf(const System& system, double kinetic) {
    const auto nMoving = std::ranges::count_if(system.inverseMasses, [](double inverse) { return inverse > 0; });
    // Overall translation and rotation take 6 degrees of freedom, or 5 for two atoms, and each
    // shake pair takes one. Three free atoms with two pairs keep 9 - 6 - 2 = 1. A single atom
    // would get -3, so the next line uses at least 1.
    const auto degreesOfFreedom = 3 * nMoving - (nMoving == 2 ? 5 : 6) - countShakePairs(system.molecule);
    return 2 * kinetic / std::max(static_cast<double>(degreesOfFreedom), 1.0) * kelvinPerJoule;
}

void scaleVelocities(const System& system, double factor) {
    for (Vec3& velocity : system.velocities) velocity *= factor;
}

/// Marsaglia, Ann. Math. Stat. 43, 645 (1972).
Vec3 randomUnitVector(Random15& random) {
    // Points of the square outside the unit circle are drawn again, about one in five. For the
    // rest the squares add up to 4s(1 - s) + (1 - 2s)² = 1, so no scaling is needed.
    for (;;) {
        const double a = 2.0 * random.next() / Random15::largest - 1;
        const double b = 2.0 * random.next() / Random15::largest - 1;
        const double s = a * a + b * b;
        if (s <= 1) return {2 * a * std::sqrt(1 - s), 2 * b * std::sqrt(1 - s), 1 - 2 * s};
    }
}

void drawVelocities(const System& system) {
    Random15 random(velocitySeed);
    for (std::size_t i = 0; i < system.velocities.size(); ++i) {
        // Drawn for held atoms too, so holding an atom does not change the directions that the
        // others get.
        const Vec3 direction = randomUnitVector(random);
        system.velocities[i] = system.inverseMasses[i] > 0 ? direction : Vec3{};
    }
    const double temperature = temperatureOf(system, kineticEnergy(system));
    // Temperature goes with the square of the speed: from 75 K to 300 K the factor is sqrt(4) = 2.
    // When nothing moves the temperature is 0, and the test avoids dividing by it.
    if (temperature > 0) scaleVelocities(system, std::sqrt(system.targetTemperature / temperature));
}

/// Leaves the Cartesian gradient in the host's array and returns the potential energy.
double evaluateGradient(const System& system, uint32_t request) {
    FFContext& ctx = *system.molecule.ffContext;
    // The ligand points must follow the present coordinates before the forces are evaluated. Their
    // share of the gradient is passed on last, because passToLigandMembers works on the host's
    // array that the loop fills.
    centreLigandPoints(ctx, coordinatesOf(system.molecule));
    calcCartesian(ctx, coordinatesOf(system.molecule), request);
    for (int i = 0; i < ctx.nAtoms; ++i) system.accelerations[i] = ctx.energy.totalGradient(i);
    passToLigandMembers(ctx, system.accelerations);
    return totalEnergy(ctx);
}

double evaluateAccelerations(const System& system, int level) {
    const double energy = evaluateGradient(system, requestAt(level));
    for (std::size_t i = 0; i < system.masses.size(); ++i) {
        // The minus sign turns a gradient into a force. A gradient of 1 kcal/mol/Å on a mass of 12
        // gives -418.4 / 12 = -34.9 Å/ps². A held atom gets 0, so no kick changes its velocity.
        system.accelerations[i] *= -accelerationUnit * system.inverseMasses[i];
    }
    return energy;
}

void printStep(const System& system, int step, double time, double potential, double kinetic) {
    const double kcal = kinetic * kcalPerJoule;
    // The line is left open, because reportStep may append the schedule before ending it.
    mmPrintf(" Step: %4d %12.5f %13s %13s %13s %13s", step, time, fmtNum(4, potential + kcal), fmtNum(3, kcal),
             fmtNum(3, temperatureOf(system, kinetic)), fmtNum(4, potential));
}

State assignMasses(const System& system) {
    const MmMolecule& molecule = system.molecule;
    const State state = readMassFile(std::span(molecule.atomicNumbers, system.masses.size()), system.masses);
    if (failed(state)) return state;
    for (std::size_t i = 0; i < system.masses.size(); ++i) {
        // The movable marks count only under PARTIAL. An atom without a positive mass is held in
        // any case, which also avoids the division by zero.
        const bool held = (molecule.keyFlags & KeyFlag::Partial) && molecule.movable[i] != Movable::Free;
        system.inverseMasses[i] = held || system.masses[i] <= 0 ? 0 : 1 / system.masses[i];
    }
    return State::Success;
}

/// An optimisation or a single point, for the sake of the context that it leaves.
State runStartUp(MmMolecule& molecule) {
    const bool optimising = molecule.keyFlags & KeyFlag::Opt;
    if (optimising) molecule.keyFlags2 &= ~KeyFlag2::Dynamics;
    // With OPT the cycle limit stays and the dynamics flag is off during the call. Otherwise a
    // limit of 0 asks for a single point. Limit and flag are put back below even if the run fails.
    const int maxCycles = std::exchange(molecule.maxCycles, optimising ? molecule.maxCycles : 0);
    const State state{doMinimize(&molecule)};
    // Replaces the cycle count of the start-up run, so the first dynamics step evaluates its own
    // accelerations.
    molecule.cyclesUsed = beforeFirstStep;
    molecule.maxCycles = maxCycles;
    molecule.keyFlags2 |= KeyFlag2::Dynamics;
    // Has to follow the return of the dynamics flag, so the context sees the keywords that the
    // steps will run under. A failed start-up may have left no context.
    if (molecule.ffContext != nullptr) refreshSettings(*molecule.ffContext);
    return state;
}

State startAfresh(const System& system) {
    MmMolecule& molecule = system.molecule;
    State state = guardAllocation(noMemoryForGradient, [&] { return assignMasses(system); });
    if (!failed(state)) state = runStartUp(molecule);
    if (failed(state)) return state;

    // This leaves a plain gradient in the host's array, not accelerations. The first step replaces
    // it, since cyclesUsed is still -1.
    state = guardAllocation("Error in initial energy calculation\n",
                            [&] { molecule.dynEnergy0 = evaluateGradient(system, Request::Gradient); });
    if (failed(state)) return state;
    if (!std::isfinite(molecule.dynEnergy0)) {
        mmPrintf("Error in initial energy calculation\n");
        return State::BadInput;
    }
    std::fputs("DEBUG: Complete initial energy calculation\n", stdout);

    // The pairs are listed before velocities are drawn, because the scaling there uses
    // temperatureOf, which takes a degree of freedom off for each pair.
    state = guardAllocation("Unable to allocate space for Shake\n", [&] { listShakePairs(molecule); });
    if (failed(state)) return state;
    drawVelocities(system);
    stepsSinceReport = 0;
    if (molecule.printLevel > 0) {
        mmPrintf("     : %4s %12s %13s %13s %13s %13s\n", "iter", "time", "E", "KE", "T", "U");
        printStep(system, 0, 0.0, molecule.dynEnergy0, kineticEnergy(system));
        mmPrintf("\n");
    }
    return State::Success;
}

State prepare(const System& system) {
    MmMolecule& molecule = system.molecule;
    // Lowers the molecule's own count to the constraints that shake may use: nShake = 3 out of 10
    // leaves 3, and a negative value becomes 0.
    molecule.nConstraints = std::max(std::min(molecule.nShake, molecule.nConstraints), 0);
    if (const State state = validateMolecule(molecule); failed(state)) return state;
    publishProgress(molecule, coordinatesOf(molecule),
                    {.iteration = molecule.cyclesUsed > 0 ? molecule.cyclesUsed : beforeFirstStep});
    // Puts the schedule back to its start, so the next step re-classifies the pairs, also when a
    // run is continued.
    mtsCounters = mtsLimits;
    // A positive time marks a continued run. Masses, velocities and accelerations are then taken
    // as the host's arrays hold them, and no start-up run is made.
    return molecule.dynTime > 0 ? State::Success : startAfresh(system);
}

void kick(const System& system, double time) {
    for (std::size_t i = 0; i < system.velocities.size(); ++i) system.velocities[i] += time * system.accelerations[i];
}

/// Berendsen et al., J. Chem. Phys. 81, 3684 (1984). Returns the new kinetic energy.
double applyThermostat(const System& system, double kinetic) {
    const double temperature = temperatureOf(system, kinetic);
    if (temperature <= 0) return kinetic;
    const double coupling = system.molecule.keySettings.dynStep / thermostatTime;
    // With a step of 0.001 ps the coupling is 0.05. At 250 K and a target of 300 K the velocities
    // grow by 1 + 0.05 * 0.2 = 1.01.
    scaleVelocities(system, 1 + coupling * (system.targetTemperature / temperature - 1));
    return kineticEnergy(system);
}

void reportStep(const System& system, int level, double potential, double kinetic) {
    MmMolecule& molecule = system.molecule;
    // Counted on every step, whatever the print level, since the progress report below depends on
    // it too.
    const bool due = ++stepsSinceReport >= molecule.keySettings.printInterval;
    if (molecule.printLevel > 1 || (molecule.printLevel > 0 && due)) {
        printStep(system, molecule.cyclesUsed + 1, molecule.dynTime, potential, kinetic);
        if (molecule.printLevel > 1) {
            // Prints the counters from the top level down, as on an odometer. The first step after
            // a reset shows 1:00 and level 6.
            mmPrintf(" <%4d:", mtsCounters[mtsTopLevel]);
            for (int k = mtsTopLevel - 1; k >= mtsLowestLevel; --k) mmPrintf("%d", mtsCounters[k]);
            mmPrintf("> (%d)", level);
        }
        mmPrintf("\n");
    }
    if (!due) return;
    stepsSinceReport = 0;
    reportProgress(molecule, coordinatesOf(molecule), {potential, kinetic * kcalPerJoule, molecule.cyclesUsed});
    if (molecule.printLevel > 4) printCoordinates(*molecule.ffContext, coordinatesOf(molecule));
}

// Half a kick, a full drift, new forces, then the second half kick. The accelerations left in the
// host's array open the next call, so the host must not change them or the coordinates in between.
State dynamicsStep(const System& system) {
    MmMolecule& molecule = system.molecule;
    const std::span<Vec3> xyz = coordinatesOf(molecule);
    const double dt = molecule.keySettings.dynStep;
    // Needed once, as no earlier step has left accelerations. The energy is not used.
    if (molecule.cyclesUsed == beforeFirstStep) evaluateAccelerations(system, mtsLowestLevel);

    kick(system, dt / 2);
    for (std::size_t i = 0; i < xyz.size(); ++i) xyz[i] += dt * system.velocities[i];
    // Has to come before the evaluation, so that the forces belong to the constrained positions.
    shakePositions(molecule, system.velocities, system.inverseMasses);
    const int level = nextMtsLevel();
    const double potential = evaluateAccelerations(system, level);
    ++molecule.cyclesUsed;
    molecule.dynTime += dt;
    kick(system, dt / 2);
    double kinetic = kineticEnergy(system);
    // Stops before the step is reported or published, but coordinates, time and step count have
    // already moved on.
    if (!std::isfinite(potential + kinetic)) {
        mmPrintf("Error: the energy is no longer finite\n");
        return State::BadInput;
    }
    shakeVelocities(molecule, system.velocities, system.inverseMasses);
    if (molecule.keySettings.berendsen == 1) kinetic = applyThermostat(system, kinetic);

    reportStep(system, level, potential, kinetic);
    publishProgress(molecule, xyz, {potential, 0, molecule.cyclesUsed});
    return State::Success;
}

/// Lists that ran out of memory may lack pairs, so no further step may use them.
int32_t conclude(const System& system, State state) {
    if (state == State::OutOfMemory) destroyFFContext(system.molecule);
    return code(state);
}

}  // namespace
}  // namespace qlmin

using namespace qlmin;

// Has to succeed before doDynamics1 is called. With dynTime above 0 it checks the molecule and
// resets the schedule, but does not build a context.
int32_t SetUp_FF(MmMolecule* molecule, double* velocities, double* gradient, double* masses, double* inverseMasses,
                 double temperature, double boxX, double boxY, double boxZ) {
    const auto system =
        systemOf(molecule, velocities, gradient, masses, inverseMasses, temperature, {boxX, boxY, boxZ});
    return system ? conclude(*system, prepare(*system)) : code(State::BadInput);
}

int32_t doDynamics1(MmMolecule* molecule, double* velocities, double* gradient, double* masses, double* inverseMasses,
                    double temperature, double boxX, double boxY, double boxZ) {
    const auto system =
        systemOf(molecule, velocities, gradient, masses, inverseMasses, temperature, {boxX, boxY, boxZ});
    if (!system) return code(State::BadInput);
    // dynamicsStep uses the context without testing it, and a different atom count would no longer
    // match the arrays.
    if (molecule->ffContext == nullptr || molecule->ffContext->nAtoms != molecule->nAtoms) {
        mmPrintf("Error: SetUp_FF has not prepared this molecule\n");
        return code(State::BadInput);
    }
    return conclude(*system, guardAllocation(noMemoryForGradient, [&] { return dynamicsStep(*system); }));
}

int32_t doDynamics(MmMolecule* /*molecule*/) {
    mmPutText("DEBUG: Dynamics not implemented\n");
    return code(State::BadInput);
}
