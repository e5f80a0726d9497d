// A whole run: the stages with their tolerances, the passes that symmetry and constraints add, and the result flags.
#include <algorithm>
#include <cmath>
#include <optional>

#include "context/ff_context.h"
#include "context/reports.h"
#include "host/constraint_check.h"
#include "host/frequencies.h"
#include "host/molecule.h"
#include "host/stage.h"
#include "host/working_frame.h"
#include "minimizer/pcg_minimize.h"
#include "minimizer/progress.h"
#include "support/allocation.h"
#include "support/messages.h"

namespace qlmin {
namespace {

constexpr int stagesPerMode = 4;
constexpr int maxStiffeningRounds = 7;
constexpr const char* noMemoryForSymmetry = "Unable to allocate memory (symmetry)\n";

/// How exactly one of the four stages works. Early ones are loose and cheap.
struct Precision {
    double tolBFactor, tolEGFactor;  ///< on the tolerances that were asked for
    int Mtype, pcgLevel;
    char lowLetter, highLetter;  ///< shown in the stage's heading
};

constexpr Precision firstStage{500, 10000, 6, 3, 'a', 'b'};

/// How the stages ended. A run that was cut short gets no final coordinate table and no frequencies.
struct Outcome {
    State state;
    bool cutShort = false;
};

struct Run {
    MmMolecule& molecule;
    Mode mode;
    Tolerances asked;
    int startingConstraints;
    int baseExtraCycles;

    int stage = 0;
    int nStages = 1;
    int stiffeningRound = 0;
    Precision precision = firstStage;
    std::optional<NamedGroup> group;  ///< that the last pass ran under

    bool has(uint32_t keyFlag) const { return (molecule.keyFlags & keyFlag) != 0; }
    bool printing() const { return isPrinting(molecule); }
    bool thawing() const { return mode == Mode::Thaw; }
    bool usesSymmetry() const { return !has(KeyFlag::NoSymmetry) && stiffeningRound == 0; }
};

void setPrecision(Run& run, const Precision& precision) {
    run.precision = precision;
    KeySettings& settings = run.molecule.keySettings;
    settings.tolB = run.asked.tolB * precision.tolBFactor;
    settings.tolE = run.asked.tolE * precision.tolEGFactor;
    settings.tolG = run.asked.tolG * precision.tolEGFactor;
    settings.Mtype = precision.Mtype;
    settings.pcgLevel = precision.pcgLevel;
}

Precision stagePrecision(const Run& run) {
    const bool large = run.molecule.nAtoms > 2L * run.molecule.keySettings.maxSymAtoms;
    switch (run.stage) {
    case 0: return run.thawing() ? Precision{50, 1000, 7, 3, 'a', 'c'} : Precision{8, 500, 7, 3, 'a', 'c'};
    case 1: return run.thawing() ? Precision{3, 20, 7, large ? 5 : 6, 'b', 'd'} : Precision{3, 20, 6, 4, 'b', 'd'};
    default: return run.thawing() ? Precision{1, 1, 7, 6, 'c', 'd'} : Precision{1, 1, 6, 5, 'c', 'd'};
    }
}

/// From this size on, every stage but those of THAW preconditions with the pairs of the valence terms alone. On a
/// protein the touching and 1-4 pairs fill the factor in (2,379 atoms: 200,000 blocks with them, 11,000 without), and
/// solving with it took a third of each cycle of the stepped mode. Without them, two proteins of 2,379 and 2,489 atoms
/// and three from crystal structures of 1,630 to 2,586 took the same cycles, give or take three, and the first two a
/// fifth to a third less time. A single stage asks for the near pairs as well, with which a cycle of the protein of
/// 2,379 atoms took 2.2 s, against 0.22 s without. Below this size the fill is small, and a protein of 582 atoms took
/// longer without them.
constexpr int fewestAtomsForValencePreconditioner = 1000;

bool prefersValencePreconditioner(const Run& run) {
    return !run.thawing() && run.molecule.nAtoms >= fewestAtomsForValencePreconditioner;
}

/// The stepped mode's stages show their level in their headings, so it is written into the settings.
Precision precisionAfter(const Run& run) {
    Precision precision = stagePrecision(run);
    if (prefersValencePreconditioner(run)) {
        precision.pcgLevel = std::min(precision.pcgLevel, static_cast<int>(HessPairClass::Other));
    }
    return precision;
}

void printStageHeading(const Run& run) {
    const KeySettings& settings = run.molecule.keySettings;
    mmPrintf(" Optimization Mode %d) tolg: %7.5f", run.stage + 1, settings.tolG);
    if (run.molecule.printLevel >= 3) mmPrintf(" tolb: %7.5f (%7.1f x)", settings.tolB, run.precision.tolEGFactor);
    mmPrintf(" <%d/%d> [%c..%c]\n", settings.Mtype, settings.pcgLevel, run.precision.lowLetter,
             run.precision.highLetter);
}

/// Determines the point group, and says whether it differs from that of the pass before.
bool reviewSymmetry(Run& run) {
    MmMolecule& molecule = run.molecule;
    determinePointGroup(molecule);
    if (molecule.printLevel > 1) {
        mmPrintf("\n %s molecular symmetry is %s\n", run.group ? "New" : "Initial",
                 printableName(pointGroupOf(molecule)).data());
    }
    if (!run.group) return false;

    const bool broken = molecule.resultFlags & ResultFlag::SymmetryBroken;
    if (!broken && run.group->sameAs(pointGroupOf(molecule))) return false;
    if (run.printing()) mmPrintf("\n\n  Secondary minimization to %s symmetry\n", broken ? "remove" : "improve");
    if (broken) setPointGroup(molecule, {});
    molecule.resultFlags &= ~ResultFlag::SymmetryBroken;
    molecule.maxCycles += molecule.keySettings.extraCycles;
    return true;
}

int extraCyclesFor(const Run& run) {
    const int used = run.molecule.cyclesUsed;
    if (run.baseExtraCycles != 0 || run.molecule.maxCycles > used) return run.baseExtraCycles;
    return run.thawing() ? used / 3 + 5 : used + 10;
}

/// One call of the minimizer in the frame and group that have been determined.
State runPass(Run& run, bool groupChanged) {
    MmMolecule& molecule = run.molecule;
    if (run.usesSymmetry()) {
        if (const State state = imposePointGroup(molecule, groupChanged); failed(state)) return state;
        run.group = pointGroupOf(molecule);
    } else {
        setPointGroup(molecule, {});
        if (run.has(KeyFlag::Opt) && !run.has(KeyFlag::Partial)) centreMolecule(molecule);
    }
    if (run.mode != Mode::None && molecule.printLevel > 1) printStageHeading(run);
    // The first stage of a mode walks a strained start down, where a long inner loop pays least.
    const InnerDepth depth = run.mode != Mode::None && run.stage > 0 ? InnerDepth::Deep : InnerDepth::Standard;
    // The stepped mode's stages after the first start from a relaxed structure, whose softest directions the model of
    // the far pairs gets wrong. The first walks a strained start down, where the model does as well: taking the far
    // pairs exactly there too made no difference to the cycles of 30 perturbed starts of proteins, and RDKit's reading
    // of the Aurora kinase, which its charges drive apart, took 481 cycles in place of 316.
    const bool relaxed = run.mode == Mode::Stepped && run.stage >= 1;
    const Stage stage{.index = run.stage,
                      .nConstraints = molecule.nConstraints,
                      .cycleLimit = molecule.maxCycles,
                      .extraCycles = extraCyclesFor(run),
                      .innerDepth = depth,
                      .valencePreconditioner = prefersValencePreconditioner(run),
                      .farProducts = relaxed ? FarPairProducts::Exact : FarPairProducts::Modelled};
    const State state = runMinimizeStage(molecule, stage);
    molecule.cyclesUsed = molecule.progressIteration;  // not the iteration that a stop request cut short
    return state;
}

/// Whether a stage that ran out of cycles still leaves a useful start for another.
bool mayContinueUnconverged(const Run& run) {
    const int nConstraints = run.molecule.nConstraints;
    if (run.thawing() && run.stage < stagesPerMode - 1) return true;
    if (nConstraints == 0) return false;
    return run.thawing() ? nConstraints > 2 && run.stiffeningRound < 5 : run.mode == Mode::None;
}

bool endsRun(const Run& run, State state) {
    return isStopRequested() || (failed(state) && !(state == State::NotConverged && mayContinueUnconverged(run)));
}

/// A stage is one pass. Under SECOND the first gets another when its optimisation has changed the point group.
State runStage(Run& run) {
    const State state = runPass(run, run.usesSymmetry() && reviewSymmetry(run));
    const bool secondLook = run.stage == 0 && run.has(KeyFlag::Second) && run.usesSymmetry();
    if (!secondLook || endsRun(run, state) || !reviewSymmetry(run)) return state;
    return runPass(run, /*groupChanged=*/true);
}

void dropTemporaryConstraints(MmMolecule& molecule) {
    const int nTemporary = molecule.nThawConstraints;
    if (nTemporary > 0 && nTemporary < molecule.nConstraints) {
        molecule.nConstraints -= nTemporary;
    } else {
        molecule.nConstraints = 0;
        molecule.keyFlags &= ~KeyFlag::Constrain;
    }
}

/// What follows the stage just run under THAW.
State thawFurther(Run& run) {
    MmMolecule& molecule = run.molecule;
    const double ceiling = molecule.keySettings.initialE;
    if (run.stage == 0) {
        if (run.printing()) mmPrintf("\n\n  Relaxing (thawing) temporary constraints.\n");
    } else if (run.stage == 1) {
        if (run.printing()) mmPrintf("\n\n  Removing (thawing) temporary constraints.\n");
        dropTemporaryConstraints(molecule);
        molecule.cyclesUsed = 1;
    } else if (ceiling != 0 && molecule.finalEnergy > ceiling) {
        if (run.printing()) mmPrintf("\n\n   Energy of partially minimized structure too high\n   Terminating early\n");
        return State::EnergyTooHigh;
    } else if (run.has(KeyFlag::Second) && !run.has(KeyFlag::NoSymmetry)) {
        if (molecule.printLevel > 0) mmPrintf("  Reset minimization searching for symmetry\n");
        run.group.reset();
    }
    return State::Success;
}

ConstraintCheck constraintCheckFor(const Run& run) {
    const MmMolecule& molecule = run.molecule;
    ConstraintCheck check{.constraints = std::span(molecule.constraints, run.startingConstraints),
                          .nInForce = molecule.nConstraints,
                          .round = run.stiffeningRound};
    if (!run.thawing()) return check;
    // `run.stage` is already that of the stage to come.
    check.phase = run.stage < 2 ? ThawPhase::Initial : run.stage == 2 ? ThawPhase::Relaxed : ThawPhase::Removed;
    if (check.phase != ThawPhase::Removed) check.round = -1;
    if (molecule.nThawConstraints > 0) check.firstTemporary = run.startingConstraints - molecule.nThawConstraints;
    return check;
}

/// Adds a stage when constraints are not met yet; fails when they will not be.
State enforceConstraints(Run& run) {
    const bool due = run.thawing() || run.stage == run.nStages;
    if (!due || !run.has(KeyFlag::Opt) || run.startingConstraints == 0) return State::Success;
    const ConstraintCheck check = constraintCheckFor(run);
    const ConstraintVerdict verdict = checkConstraints(run.molecule, check);
    if (check.round < 0) return State::Success;

    if (verdict.nViolations == 0) {
        if (!verdict.torsionMoved) return State::Success;
        if (run.printing()) mmPrintf(" A thawed torsion has moved too much\n");
        return State::NotConverged;
    }
    if (run.stiffeningRound == maxStiffeningRounds) {
        if (run.printing()) mmPrintf(" Unable to improve constrains.\n  Running out of cycles\n");
        return State::NotConverged;
    }
    ++run.stiffeningRound;
    ++run.nStages;
    if (run.printing()) {
        mmPrintf("\n Minimization #%d to improve %d constraints.\n\n", run.stiffeningRound + 1, verdict.nViolations);
    }
    return State::Success;
}

Outcome runStages(Run& run) {
    if (run.mode != Mode::None) {
        if (run.thawing() && run.startingConstraints > 0) run.molecule.keyFlags |= KeyFlag::Constrain;
        run.nStages = stagesPerMode;
        setPrecision(run, firstStage);
    }
    State state = State::Success;
    while (run.stage < run.nStages) {
        state = guardAllocation(noMemoryForSymmetry, [&] { return runStage(run); });
        if (endsRun(run, state)) return {state, /*cutShort=*/true};
        if (failed(state) && run.molecule.nConstraints == 0) {
            mmPrintf("DEBUG: OUT of cycles in thaw step %d try again.\n", run.stage + 1);
        }
        if (run.mode != Mode::None) setPrecision(run, precisionAfter(run));
        if (const State thawed = run.thawing() ? thawFurther(run) : State::Success; failed(thawed)) return {thawed};
        ++run.stage;
        // Constraints that could not be met still leave a geometry worth reporting and analysing.
        if (const State held = enforceConstraints(run); failed(held)) return {held};
    }
    return {state};
}

State finish(const Run& run, State state) {
    MmMolecule& molecule = run.molecule;
    if (run.printing()) mmPrintf("\n");
    if (run.has(KeyFlag::PrintCoords)) printCoordinates(*molecule.ffContext, coordinatesOf(molecule));
    if (!run.has(KeyFlag::Freq | KeyFlag::FreqApprox)) return state;
    const State frequencies = computeFrequencies(molecule);
    return failed(frequencies) ? frequencies : state;
}

/// Turning a molecule inside a periodic box would change its energy.
bool isInPeriodicBox(const MmMolecule& molecule) {
    return boundaryOf(molecule.keyFlags2) == Boundary::PeriodicBox &&
           std::ranges::any_of(molecule.boxSize, [](double length) { return length > 0; });
}

void prepareSymmetry(MmMolecule& molecule) {
    if (molecule.keySettings.tolSym < 0) {
        molecule.keySettings.tolSym = -molecule.keySettings.tolSym;
        searchHigherSymmetry(molecule);
    }
    if (isInPeriodicBox(molecule)) molecule.keyFlags |= KeyFlag::NoSymmetry;
    freeSymmetryArrays(molecule);
    if (!(molecule.keyFlags & KeyFlag::NoSymmetry)) allocateSymmetryArrays(molecule);
}

State calculate(MmMolecule& molecule) {
    molecule.nConstraints = std::max(molecule.nConstraints, 0);
    molecule.pointGroup[0] = '\0';
    publishProgress(molecule, coordinatesOf(molecule), {});
    State state = ensureLabels(molecule);
    if (failed(state)) return state;
    state = guardAllocation(noMemoryForSymmetry, [&] { prepareSymmetry(molecule); });
    if (failed(state)) return state;

    KeySettings& settings = molecule.keySettings;
    Run run{.molecule = molecule,
            .mode = modeOf(molecule.keyFlags),
            .asked = {settings.tolE, settings.tolG, settings.tolB},
            .startingConstraints = molecule.nConstraints,
            .baseExtraCycles = molecule.ffContext == nullptr ? 5 : settings.extraCycles};
    // SHAKE switches the constraint terms off, but only the dynamics apply it; an optimisation needs the terms.
    const int nShake = molecule.nShake;
    if (run.has(KeyFlag::Opt)) molecule.nShake = -1;

    state = guardAllocation(noMemoryForGradient, [&] {
        const Outcome outcome = runStages(run);
        return outcome.cutShort ? outcome.state : finish(run, outcome.state);
    });

    molecule.nShake = nShake;
    settings.tolE = run.asked.tolE;
    settings.tolG = run.asked.tolG;
    settings.tolB = run.asked.tolB;
    return state;
}

/// A run uses up parts of its request as it goes. One that runs out of memory puts them back, to be tried again.
State calculateOrRestore(MmMolecule& molecule) {
    const MmMolecule request = molecule;
    CountedVector<MmConstraint> constraints;
    State state = guardAllocation("Unable to allocate memory (constraints)\n", [&] {
        constraints.assign(request.constraints, request.constraints + std::max(request.nConstraints, 0));
    });
    if (!failed(state)) state = calculate(molecule);
    if (state == State::OutOfMemory) {
        destroyFFContext(molecule);  // its lists may be half updated
        molecule.keyFlags = request.keyFlags;
        molecule.keySettings = request.keySettings;
        molecule.nConstraints = request.nConstraints;
        std::ranges::copy(constraints, molecule.constraints);
    }
    return state;
}

void recordResult(MmMolecule& molecule, State state) {
    if ((molecule.resultFlags & ResultFlag::SymmetryBroken) && isPrinting(molecule)) {
        mmPrintf("\n Symmetry broken.  Use the NOSYMTRY or SECOND keyword\n");
    }
    molecule.resultFlags |= static_cast<uint32_t>(code(state)) & ResultFlag::StateMask;
    molecule.resultFlags |= failed(state) ? ResultFlag::Failed : ResultFlag::Succeeded;
    if (isStopRequested()) {
        molecule.resultFlags |= ResultFlag::Stopped;
        MM_set_soft_kill(0);
    }
}

}  // namespace
}  // namespace qlmin

int32_t doMinimize(MmMolecule* molecule) {
    using namespace qlmin;
    if (molecule == nullptr) return code(State::BadInput);
    molecule->resultFlags &= ResultFlag::SybylEstimates;  // they describe the context, which outlives a run

    if (const State state = validateMolecule(*molecule); failed(state)) {
        recordResult(*molecule, state);
        return code(state);
    }
    const State state = calculateOrRestore(*molecule);
    recordResult(*molecule, state);
    publishProgress(*molecule, coordinatesOf(*molecule),
                    {molecule->finalEnergy, molecule->finalGradNorm, molecule->cyclesUsed});
    return code(state);
}
