#include "host/stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "context/ff_context.h"
#include "context/reports.h"
#include "energy/calc_eg.h"
#include "energy/charge_smoothing.h"
#include "energy/crd_map.h"
#include "energy/hessian_pattern.h"
#include "energy/pair_classes.h"
#include "forcefield/constraints.h"
#include "host/context_setup.h"
#include "host/working_frame.h"
#include "minimizer/cycle_table.h"
#include "minimizer/pcg_minimize.h"
#include "support/allocation.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// A point in the space of the variables, and the gradient there.
struct Point {
    CountedVector<Vec3> x, g;
};

State prepareTerms(FFContext& ctx, const Stage& stage, bool isNew) {
    const std::span<const Vec3> xyz = coordinatesOf(*ctx.molecule);
    const auto smoothing = hasPlainCoulomb(ctx.forceField()) ? setChargeSmoothing : setChargeSmoothingBuffered;
    ctx.chargeSmoothing = smoothing(ctx.nonbondedRanges.farElect, ctx.nonbondedRanges.farElect2, ctx.printLevel);
    if (const State state = sortNonbondedPairs(ctx, xyz); failed(state)) return state;

    // A builder runs many short optimisations, and keeps the constraints of the first installed.
    if (isNew || !(ctx.keyFlags & KeyFlag::BuilderParent)) {
        const State state = setConstraints(ctx, std::span(ctx.molecule->constraints, stage.nConstraints), xyz);
        if (failed(state)) {
            mmPrintf("Error setting constraints\n");
            return state;
        }
    }
    if (ctx.keyFlags & KeyFlag::PrintCoords) printCoordinates(ctx, xyz);
    if (stage.index == 0) printTermCounts(ctx);
    return State::Success;
}

/// An optimisation only multiplies by the blocks of distant pairs, unless a point group folds them into the
/// preconditioner or a solvent adds to them.
bool needsProductsOnly(const FFContext& ctx, const Stage& stage) {
    const bool symmetric = !(ctx.keyFlags & KeyFlag::NoSymmetry) && ctx.molecule->symGroupOrder > 1;
    return stage.cycleLimit != 0 && !symmetric && solvationOf(ctx.keyFlags2) == Solvation::None;
}

/// The most pairs of charged atoms whose far pairs a stage takes exactly: 8 bytes each in the far rows, 64 MB at the
/// most. The 1,317 charged atoms of a kinase of 2,379 make 0.87 million.
constexpr double mostExactFarPairs = 8e6;

/// Whether the stage's products take the far pairs exactly, now that its pairs are sorted. Under multipoles their
/// energy is another, and too many would not fit.
bool takesFarPairsExactly(const FFContext& ctx, const Stage& stage) {
    const auto charged =
        static_cast<double>(std::ranges::count_if(ctx.nonbonded.charges, [](double q) { return q != 0; }));
    return stage.farProducts == FarPairProducts::Exact && ctx.hessian.productsOnly && farPairsInteract(ctx) &&
           !usesMultipoles(ctx) && ctx.pairs.nFarPairs() > 0 && charged * charged / 2 <= mostExactFarPairs;
}

State prepareVariables(FFContext& ctx, const Stage& stage, bool isNew) {
    const MmMolecule& molecule = *ctx.molecule;
    ctx.hessian.Mtype = molecule.keySettings.Mtype;
    const int level = molecule.keySettings.pcgLevel;
    ctx.hessian.pcgLevel =
        stage.valencePreconditioner ? std::min(level, static_cast<int>(HessPairClass::Other)) : level;
    ctx.hessian.productsOnly = needsProductsOnly(ctx, stage);
    ctx.hessian.exactFarPairs = takesFarPairsExactly(ctx, stage);
    // The blocks would be most of a single point's time and memory, and only the detailed reports speak of them.
    const Build when = stage.cycleLimit == 0 && ctx.printLevel <= 2 ? Build::WhenNeeded : Build::Now;
    if (const State state = setUpSparseHessian(ctx, when); failed(state)) return state;
    int degreesOfFreedom = 0;
    if (const State state = buildCrdMap(ctx, coordinatesOf(molecule), degreesOfFreedom); failed(state)) return state;

    if (ctx.keywordPrintLevel() == 0) return State::Success;
    if (isNew) {
        GroupName name = printableName(pointGroupOf(molecule));
        if (name[2] == ' ') name[2] = '\0';
        mmPrintf(" %-20s: %15s\n", "Point Group", name.data());
        mmPrintf(" %-20s: %15d\n\n", "Degrees of Freedom", degreesOfFreedom);
    }
    mmPrintf("\n");
    return State::Success;
}

/// The limit counts the iterations of the whole run, so a stage that finds it used up gets a few more.
int iterationLimit(const Stage& stage, int iteration) {
    const bool usedUp = stage.cycleLimit > 1 && iteration >= stage.cycleLimit;
    return usedUp ? iteration + stage.extraCycles + 10 : stage.cycleLimit;
}

State stateAfter(MinimizerStatus status) {
    switch (status) {
    case MinimizerStatus::Converged:
    case MinimizerStatus::Stopped: return State::Success;
    case MinimizerStatus::LineSearchFailed:
    case MinimizerStatus::CycleLimit: return State::NotConverged;
    case MinimizerStatus::OutOfMemory: return State::OutOfMemory;
    default: return State::BadInput;
    }
}

/// Per variable atom, without the weight that a symmetry-unique atom has for its images.
double gradientNorm(const VariableMap& map, std::span<const Vec3> g) {
    double sum = 0;
    for (int entry = 0; entry < map.nVariableAtoms; ++entry) {
        sum += squaredLength(g[entry]) / (map.symmetryUsed ? square(map.symWeights[entry]) : 1);
    }
    return map.nVariableAtoms == 0 ? 0 : std::sqrt(sum) / map.nVariableAtoms;
}

void printWorkDone(const FFContext& ctx) {
    if (ctx.printLevel > 5) {
        mmPrintf("\n Sparse Hessian:\n");
        printHessianBlocks(ctx);
    }
    if (ctx.keywordPrintLevel() > 0 && ctx.printLevel > 2) {
        mmPrintf("\n Calculation Summary : \n");
        mmPrintf("      Calculations required:  F = %ld , G = %ld , H = %ld\n\n", ctx.energy.nEnergyCalls,
                 ctx.energy.nGradientCalls, ctx.energy.nHessianCalls);
    }
}

void writeBack(FFContext& ctx, const Point& point) {
    updateDependentAtoms(ctx, point.x, ctx.variables.fullCoords);
    std::ranges::copy(ctx.variables.fullCoords, coordinatesOf(*ctx.molecule).begin());
}

/// The energy that the force field alone gives, with every pair in the class that a fresh start would put it in.
State evaluateFinalEnergy(FFContext& ctx, Point& point) {
    MmMolecule& molecule = *ctx.molecule;
    const bool constrained = ctx.unconstrained.has_value();
    if (constrained) {
        if (const State state = clearConstraints(ctx, coordinatesOf(molecule)); failed(state)) {
            mmPrintf("Error clearing constraints\n");
            return state;
        }
        if (ctx.printLevel > 0) mmPrintf("Removing Energy Due To Constraints.\n");
    } else {
        if (ctx.printLevel > 1) mmPrintf("Final Energy Calculation\n");
        if (const State state = sortNonbondedPairs(ctx, coordinatesOf(molecule)); failed(state)) return state;
    }

    calcEG(ctx, point.x, point.g, Request::Gradient);
    molecule.finalEnergy = totalEnergy(ctx);
    if (ctx.printLevel > 1) printEnergyComponents(ctx);
    if (ctx.printLevel == 1 && constrained) printClosingLine(ctx, molecule.cyclesUsed, molecule.finalEnergy, point.g);
    if (std::isfinite(molecule.finalEnergy)) return State::Success;
    mmPrintf("Error in final energy calculation\n");
    return State::BadInput;
}

void checkGradientSymmetry(const FFContext& ctx) {
    MmMolecule& molecule = *ctx.molecule;
    if (!ctx.variables.symmetryUsed || molecule.symAxisOrder <= 1) return;
    if (!(ctx.keyFlags & KeyFlag::Constrain) || !(molecule.finalGradNorm > 0.1)) return;
    molecule.resultFlags |= ResultFlag::SymmetryBroken;
    if (ctx.printLevel > 0) {
        mmPrintf("\n Warning: Molecule has %s symmetry, but the gradient does not.\n", molecule.pointGroup);
    }
}

State minimize(FFContext& ctx, const Stage& stage) {
    MmMolecule& molecule = *ctx.molecule;
    Point point{CountedVector<Vec3>(ctx.nAtoms), CountedVector<Vec3>(ctx.nAtoms)};
    gatherVariables(ctx.variables, coordinatesOf(molecule), point.x);

    const KeySettings& settings = molecule.keySettings;
    int iteration = molecule.cyclesUsed;
    const MinimizerStatus status =
        pcgMinimize(ctx, point.x, point.g, molecule.finalEnergy, iteration,
                    {settings.tolE, settings.tolG, settings.tolB}, iterationLimit(stage, iteration), stage.innerDepth);
    molecule.cyclesUsed = iteration;
    molecule.finalGradNorm = gradientNorm(ctx.variables, point.g);
    writeBack(ctx, point);

    const State state = stateAfter(status);
    if (state == State::OutOfMemory) return state;
    printWorkDone(ctx);
    if (status == MinimizerStatus::NotFinite) {
        mmPrintf("Error: the energy or its gradient is not finite\n");
        return state;
    }
    const bool keepsConstraints = (ctx.keyFlags & KeyFlag::BuilderParent) && modeOf(ctx.keyFlags) != Mode::Thaw;
    if ((ctx.keyFlags & KeyFlag::Opt) && !keepsConstraints) {
        if (const State last = evaluateFinalEnergy(ctx, point); failed(last)) return last;
    }
    if (failed(state)) checkGradientSymmetry(ctx);
    return state;
}

/// Frequencies and the host may ask for any block.
void restoreBlocks(SparseHessian& hessian) {
    if (std::exchange(hessian.productsOnly, false)) hessian.stale = true;
}

State runOnContext(FFContext& ctx, const Stage& stage, bool isNew) {
    refreshSettings(ctx);
    State state = guardAllocation("Could not allocate memory for PCG list\n", [&] {
        const State terms = prepareTerms(ctx, stage, isNew);
        return failed(terms) ? terms : prepareVariables(ctx, stage, isNew);
    });
    if (failed(state)) return state;
    return guardAllocation(noMemoryForGradient, [&] { return minimize(ctx, stage); });
}

}  // namespace

State runMinimizeStage(MmMolecule& molecule, const Stage& stage) {
    const bool isNew = needsNewContext(molecule);
    if (isNew) {
        if (const State state = buildContext(molecule, stage.nConstraints); failed(state)) {
            destroyFFContext(molecule);
            return state;
        }
    }
    const State state = runOnContext(*molecule.ffContext, stage, isNew);
    restoreBlocks(molecule.ffContext->hessian);
    return state;
}

}  // namespace qlmin
