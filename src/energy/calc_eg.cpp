/*
 * Runs one evaluation of the energy and, as far as the request asks, of the gradient and second
 * derivatives. The term groups write energies to slots and add gradients to buffers, both kept in
 * the context, so bends or torsions that a request skips still count with their last values.
 * calcCartesian sets the order: pair classes, cleared storage, stretches ahead of the terms that
 * read bond lengths, and the total last. calcEG wraps it for a variable vector, expanding the
 * variables to all atoms before the evaluation and reducing the summed gradient to them
 * afterwards.
 */
#include "energy/calc_eg.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "energy/crd_map.h"
#include "energy/hessian_pattern.h"
#include "energy/nonbonded_energy.h"
#include "energy/pcg_hessian.h"
#include "energy/solvation.h"
#include "energy/valence_kernels.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

// The counters nest: a Hessian call raises all three, a gradient call the first two.
void countCall(const EnergyCall& call) {
    EnergyState& energy = call.ctx.energy;
    ++energy.nEnergyCalls;
    if (call.level() >= Derivatives::First) ++energy.nGradientCalls;
    if (call.level() == Derivatives::Second) ++energy.nHessianCalls;
}

void clearSecondDerivatives(FFContext& ctx, std::span<const Vec3> xyz) {
    SparseHessian& hessian = ctx.hessian;
    // The refresh has to precede the fill, which covers the arrays as they are then sized. The
    // kernels add to these blocks, so anything left in them would be counted again.
    if (hessian.stale) refreshSparseHessian(ctx);
    for (auto* blocks :
         {&hessian.hessValues, &hessian.nbDiagBlocks, &hessian.farDiagBlocks, &hessian.tiled.diagonalBlocks}) {
        std::ranges::fill(*blocks, Mat3{});
    }
    if (!hessian.tiled.empty()) hessian.tiled.positions.assign(xyz);
}

// Quartic bonds must come first in the list, as one count splits both the terms and their cache
// entries. With 10 force-field bonds and 4 quartic ones, entries 0 to 3 go to the MMFF kernel and
// 4 to 9 to the harmonic one; constraint bonds start at entry 10.
void calcStretches(const EnergyCall& call, int buffer) {
    const ValenceTerms& terms = call.ctx.terms;
    const std::span bonds = terms.forceFieldBonds();
    const std::span lengths = std::span(call.ctx.energy.bondCache).first(bonds.size());
    const int quartic = terms.nQuarticBonds;
    const Evaluation at = call.into(buffer);
    double energy = calcStretchMMFF(bonds.first(quartic), lengths.first(quartic), at);
    energy += calcStretchHarmonic(bonds.subspan(quartic), lengths.subspan(quartic), at);
    call.slot(Slot::Stretch) = energy + calcLigandPoints(terms.ligandPoints, at);
}

void calcBends(const EnergyCall& call) {
    const FFContext& ctx = call.ctx;
    const ValenceTerms& terms = ctx.terms;
    const BondCache& lengths = ctx.energy.bondCache;
    const Evaluation at = call.into(Buffer::Bonded, ctx.hessian.Mtype >= mtypeForBends);
    BendEnergy energy = calcBendMMFF(terms, lengths, at);
    energy.bend += calcBendHarmonic(terms.angleAtoms, lengths, at);
    energy.bend += calcBendFourier(terms.fourierAngleAtoms, terms.ligandPoints, lengths, at);
    call.slot(Slot::Bend) = energy.bend;
    call.slot(Slot::StretchBend) = energy.stretchBend;

    // Out-of-plane terms have an Mtype threshold of their own, so they need a second Evaluation
    // although they share the bends' buffer.
    const Evaluation planes = call.into(Buffer::Bonded, ctx.hessian.Mtype >= mtypeForFourAtoms);
    call.slot(Slot::OutOfPlane) = isMmffFamily(ctx.forceField()) ? calcOopWilson(terms.oopAtoms, lengths, planes)
                                                                 : calcOopDist(terms.oopAtoms, planes);
}

void calcValenceTerms(const EnergyCall& call) {
    const FFContext& ctx = call.ctx;
    const bool apart = call.has(Request::StretchesApart);
    const bool bends = !call.has(Request::SkipBends);
    // Bonded is cleared only if something will be added to it. With StretchesApart and SkipBends
    // together it stays untouched and keeps the bend gradient of an earlier call.
    if (bends || !apart) call.clear(Buffer::Bonded);
    calcStretches(call, apart ? Buffer::Constraints : Buffer::Bonded);
    if (bends) calcBends(call);

    // Returning before the clear leaves the torsion buffer and slot with their previous values.
    if (call.outermostClass() == PairClass::None || call.has(Request::SkipTorsions)) return;
    call.clear(Buffer::Torsion);
    call.slot(Slot::Torsion) = calcTorsion(ctx.terms, ctx.energy.bondCache,
                                           call.into(Buffer::Torsion, ctx.hessian.Mtype >= mtypeForFourAtoms));
}

// Adds to a buffer that may already hold the stretches, so it must not clear it; calcCartesian
// does that beforehand.
void calcConstraints(const EnergyCall& call) {
    const ValenceTerms& terms = call.ctx.terms;
    double& energy = call.slot(Slot::Constraints);
    if (terms.constraintBonds().empty() && terms.angleConsAtoms.empty() && terms.fourierConsAtoms.empty() &&
        terms.dihedralConsAtoms.empty()) {
        // The slot enters the total on each call, so an energy from constraints since removed has
        // to be overwritten.
        energy = 0;
        return;
    }
    if (call.ctx.molecule->nShake >= 1) return;

    BondCache& lengths = call.ctx.energy.bondCache;
    const int Mtype = call.ctx.hessian.Mtype;
    const Evaluation angles = call.into(Buffer::Constraints, Mtype >= mtypeForBends);
    energy = calcStretchHarmonic(terms.constraintBonds(), std::span(lengths).subspan(terms.nForceFieldBonds()),
                                 call.into(Buffer::Constraints));
    energy += calcBendHarmonic(terms.angleConsAtoms, lengths, angles);
    energy += calcBendFourier(terms.fourierConsAtoms, terms.ligandPoints, lengths, angles);
    energy +=
        calcDihedralCons(terms.dihedralConsAtoms, lengths, call.into(Buffer::Constraints, Mtype >= mtypeForFourAtoms));
}

/// SOFTWALL is accepted, but the wall has no energy and exerts no force.
constexpr double calcSoftWall() { return 0; }

void calcSolvation(const EnergyCall& call) {
    FFContext& ctx = call.ctx;
    const Solvation method = solvationOf(ctx.keyFlags2);
    // Cleared even without a solvent, because sumGradient adds this buffer regardless of the
    // method.
    call.clear(Buffer::Solvation);
    if (method == Solvation::None) {
        call.slot(Slot::Solvation) = 0;
    } else if (method > Solvation::Sm50rCheap) {
        mmPrintf("Unknown solvent method in calcEG\n");
    } else {
        // A fresh grid orders the neighbours as a single point would, so that even the rounding is the same.
        buildSortedGrid(ctx.grid, call.xyz, ctx.nonbondedRanges.gridStep);
        const Evaluation at = call.into(Buffer::Solvation);
        call.slot(Slot::Solvation) = method == Solvation::SasaFg ? calcSolvSasa(ctx, at) : calcSolvSM5(ctx, method, at);
    }
}

// Overwrites the gradient with the sum over the buffers, each of which needs at least as many
// doubles as the gradient.
QLMIN_VECTORISED void sumGradient(const EnergyState& energy, std::span<Vec3> gradient) {
    std::array<const double*, Buffer::Count> buffers{};
    for (int b = 0; b < Buffer::Count; ++b) buffers[b] = asConstDoubles(energy.gradientBuffers[b]).data();
    const std::span total = asDoubles(gradient);
#pragma omp simd
    for (std::size_t k = 0; k < total.size(); ++k) {
        double sum = 0;
#pragma GCC unroll 8
        for (int b = 0; b < Buffer::Count; ++b) sum += buffers[b][k];
        total[k] = sum;
    }
}

}  // namespace

ClassChanges calcCartesian(FFContext& ctx, std::span<const Vec3> xyz, uint32_t request) {
    const EnergyCall call{ctx, xyz.first(ctx.nAtoms), request};
    countCall(call);
    const ClassChanges changes =
        call.has(Request::Reclassify) ? reclassifyPairs(ctx, call.xyz, call.outermostClass()) : ClassChanges{};
    ctx.energy.bondCache.resize(ctx.terms.bondAtoms.size());
    if (call.level() == Derivatives::Second) clearSecondDerivatives(ctx, call.xyz);
    call.clear(Buffer::Constraints);

    calcValenceTerms(call);
    if (call.outermostClass() != PairClass::None) {
        (usesMultipoles(ctx) ? calcNonbondedMultipole : calcNonbondedClasses)(call);
    }
    calcConstraints(call);
    call.slot(Slot::SoftWall) = calcSoftWall();
    calcSolvation(call);

    const EnergyComponents& components = ctx.energy.energyComponents;
    // Takes in each slot from Stretch onwards, including those that this call did not refresh.
    call.slot(Slot::Total) = std::accumulate(components.begin() + Slot::Stretch, components.end(), 0.0);
    // Copying waits until all terms have added their blocks. A plain Hessian request leaves
    // ctx.pcg alone.
    const bool preconditioner = (request & Request::LevelMask) >= Request::Preconditioner;
    if (preconditioner && call.level() == Derivatives::Second) fillPcgValues(ctx.pcg, ctx);
    return changes;
}

ClassChanges calcEG(FFContext& ctx, std::span<const Vec3> variables, std::span<Vec3> gradient, uint32_t request) {
    const bool mapped = !ctx.variables.crdMap.empty();
    if (mapped) updateDependentAtoms(ctx, variables, ctx.variables.fullCoords);
    const ClassChanges changes = calcCartesian(ctx, mapped ? ctx.variables.fullCoords : variables, request);
    // An energy request never touches the gradient argument, which may then be empty.
    if ((request & Request::LevelMask) == Request::Energy) return changes;

    // Without a map the variables are the atoms themselves, so the sum goes straight to the
    // caller, whose span must hold nAtoms vectors.
    sumGradient(ctx.energy, mapped ? ctx.energy.cartesianGradient : gradient.first(ctx.nAtoms));
    if (mapped) reduceToVariables(ctx, ctx.energy.cartesianGradient, gradient);
    return changes;
}

}  // namespace qlmin
