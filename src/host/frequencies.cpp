/*
 * Fills the molecule's dense matrix of second derivatives by one of two routes, then checks that
 * the result is finite. The analytic route gathers the blocks that the force field computes at the
 * present coordinates. The numerical route first releases atoms tied by symmetry or a partial run,
 * through a fresh minimizer stage, and then differentiates the gradient. Both write into the
 * buffer that hangs on the molecule, which clearedHessian makes or wipes. The context must exist
 * beforehand, since the analytic route reads it at once.
 */
#include "host/frequencies.h"

#include <algorithm>
#include <cmath>

#include "energy/calc_eg.h"
#include "energy/crd_map.h"
#include "host/dense_hessian.h"
#include "host/derivative_check.h"
#include "host/stage.h"
#include "host/working_frame.h"
#include "support/allocation.h"
#include "support/lapack.h"
#include "support/messages.h"

namespace qlmin {
namespace {

DenseHessian clearedHessian(MmMolecule& molecule) {
    DenseHessian hessian{molecule.hessian, molecule.nAtoms};
    // A buffer from an earlier run is used again, so its size has to fit the present `nAtoms`. The
    // fill below wipes old values that the assembly may not overwrite.
    if (hessian.values == nullptr) hessian.values = molecule.hessian = countedArray<double>(hessian.nValues());
    std::fill_n(hessian.values, hessian.nValues(), 0.0);
    return hessian;
}

void assembleAnalyticHessian(MmMolecule& molecule) {
    // What the minimizer left belongs to the step before its last, and includes the constraints.
    FFContext& ctx = *molecule.ffContext;
    calcCartesian(ctx, coordinatesOf(molecule), Request::Hessian);
    if (molecule.printLevel > 1) {
        const double n = molecule.nAtoms;
        mmPrintf("\n  Calculating 2nd Derivatives Analyticaly\n");
        // The share of the n(n-1)/2 atom pairs that have a block, in percent: 9 pairs among 10
        // atoms give 200 * 9 / 90 = 20. The maximum with 1 spares a single atom the division by
        // zero.
        mmPrintf("   Using a Sparse Matrix Which Is %%%5.3f filled\n",
                 200.0 * ctx.hessian.nHessPairs / std::max(n * (n - 1), 1.0));
    }
    const DenseHessian hessian = clearedHessian(molecule);
    ctx.hessian.forEachBlock([&](int a, int b, const Mat3& block, HessPairClass) { hessian.setCoupling(a, b, block); });
}

/// Sets the molecule up again so that every atom is a variable.
State releaseAllAtoms(MmMolecule& molecule) {
    const NamedGroup group = pointGroupOf(molecule);
    const bool symmetric = !(molecule.keyFlags & KeyFlag::NoSymmetry) && !group.isTrivial();
    if (!symmetric && !(molecule.keyFlags & KeyFlag::Partial)) return State::Success;

    if (molecule.printLevel > 0) mmPrintf("\n  Turning off symmetry/constraints for frequency calculation\n");
    molecule.needsSetup = 1;
    molecule.keyFlags |= KeyFlag::NoSymmetry;
    molecule.keyFlags &= ~(KeyFlag::Opt | KeyFlag::Constrain | KeyFlag::Partial);
    // The group is blanked just for the stage and put back even if that fails. The changed key
    // flags, by contrast, stay changed after the return.
    setPointGroup(molecule, {});
    const State state = runMinimizeStage(molecule, {.extraCycles = 1});
    setPointGroup(molecule, group);
    return state;
}

/// Variables between two progress lines; 0 for no lines.
int progressInterval(const FFContext& ctx) {
    if (ctx.variables.nVariables() <= 300 || ctx.printLevel < 3) return 0;
    // Counts groups of six variables per interval. For 900 variables it goes from 150 to 15, so a
    // line follows every 90 variables. The loop starts from 50 or more, which keeps the interval
    // between 12 and 150.
    int lines = ctx.variables.nVariables() / 6;
    while (lines > 25) lines /= 10;
    return 6 * lines;
}

/// Both halves become their mean, and what is only rounding noise becomes 0.
void symmetrise(DenseHessian hessian) {
    for (int k = 0; k < hessian.size(); ++k) {
        for (int q = 0; q < k; ++q) {
            const double mean = (hessian(k, q) + hessian(q, k)) / 2;
            // The threshold is on the square, so a mean below 1e-6 in size vanishes. A NaN fails
            // the comparison and is kept, which lets computeFrequencies find it.
            hessian(k, q) = hessian(q, k) = square(mean) < 1e-12 ? 0 : mean;
        }
    }
}

/// Central differences of the gradient. Atoms that are no variables keep zero rows and columns.
void numericalHessian(FFContext& ctx, DenseHessian hessian) {
    const VariableMap& map = ctx.variables;
    const bool checking = ctx.keyFlags2 & KeyFlag2::CheckHess;
    CountedVector<Vec3> x(ctx.nAtoms);
    gatherVariables(map, coordinatesOf(*ctx.molecule), x);
    const auto evaluate = [&](Sample& sample, uint32_t request) {
        sample.gradient.resize(x.size());
        calcEG(ctx, x, sample.gradient, request);
        sample.energy = totalEnergy(ctx);
    };

    Sample centre, plus, minus;
    evaluate(centre, checking ? Request::Hessian : Request::Gradient);
    const std::span<Vec3> variables = std::span(x).first(map.nVariableAtoms);
    // The step grows with the norm of the variable coordinates: a norm of 99 gives 2e-7. The added
    // 1 keeps it above zero when they are all 0.
    const double step = (std::sqrt(blasDot(variables, variables)) + 1) * 2e-9;
    DerivativeCheck check{centre, step};
    if (checking) announceCheck(ctx, check);

    const int interval = progressInterval(ctx);
    for (int k = 0; k < map.nVariables(); ++k) {
        double& variable = asDoubles(x)[k];
        const double start = variable;
        variable = start + step;
        evaluate(plus, Request::Gradient);
        variable = start - step;
        evaluate(minus, Request::Gradient);
        // The saved value is written back because adding the step again could leave a rounding
        // error in the later columns.
        variable = start;

        if (interval > 0 && k % interval == 0) {
            mmPrintf("  Frequency calculation %%%5.1f\n", 100.0 * k / map.nVariables());
        }
        if (checking) checkVariable(ctx, check, k, plus, minus);
        // Entry k / 3 of the map names the atom in the molecule: for k = 7 and `crdMap[2].atom` =
        // 5, row 3 * 5 + 1 = 16 is filled.
        const std::span<Vec3> row = hessian.row(3 * map.crdMap[k / 3].atom + k % 3);
        for (int e = 0; e < map.nVariableAtoms; ++e) {
            row[map.crdMap[e].atom] = (plus.gradient[e] - minus.gradient[e]) / (2 * step);
        }
    }
    if (ctx.printLevel > 3 && (interval > 0 || checking) && map.nVariableAtoms % 6 != 1) mmPrintf("\n");
    evaluate(centre, Request::Gradient);  // the context describes the molecule again, not a displaced one
    symmetrise(hessian);
    if (checking) concludeCheck(ctx, check, hessian);
}

void printUpperTriangle(DenseHessian hessian) {
    constexpr int perLine = 12;
    mmPrintf("\n Hessian:\n");
    for (int row = 0; row < hessian.size(); ++row) {
        mmPrintf("%2d : ", row + 1);
        int count = 0;
        // Fillers keep the blocks of three in line and count towards the 12 columns: the row with
        // index 4 starts with one filler and at most 11 values.
        for (; count < row % 3; ++count) mmPrintf("%10s ", "...");
        for (int column = row; column < hessian.size(); ++column, ++count) {
            mmPrintf("%10.4g ", hessian(row, column));
            if (count % perLine == perLine - 1 && column + 1 < hessian.size()) mmPrintf("\n     ");
        }
        mmPrintf("\n");
    }
}

}  // namespace

State computeFrequencies(MmMolecule& molecule) {
    const bool analytic = molecule.keyFlags & KeyFlag::FreqApprox;
    if (const State state = analytic ? State::Success : releaseAllAtoms(molecule); failed(state)) return state;

    const State state = guardAllocation("Unable to allocate memory for FREQ calculation.\n", [&] {
        if (analytic) {
            assembleAnalyticHessian(molecule);
        } else {
            if (molecule.printLevel > 1) mmPrintf("\n  Calculating 2nd Derivatives Using Central Differences.\n");
            numericalHessian(*molecule.ffContext, clearedHessian(molecule));
        }
    });
    if (failed(state)) return state;

    const DenseHessian hessian{molecule.hessian, molecule.nAtoms};
    if (molecule.printLevel > 3) printUpperTriangle(hessian);
    // A NaN or an infinity makes the run fail, though the matrix stays on the molecule.
    if (std::ranges::all_of(asVectors(hessian.values, hessian.nValues() / 3), isFinite)) return State::Success;
    mmPrintf("Error: the second derivatives are not finite\n");
    return State::BadInput;
}

}  // namespace qlmin
