/*
 * Sums the non-bonded energy class by class, writing energies to slots and derivatives to the
 * buffers of the call. The listed classes share one path: a constant record names a class's list,
 * Hessian class, buffer and slots, and the pair kernel does the rest. Far pairs have no list; they
 * are summed directly, estimated from a model stored by an earlier direct sum, or replaced
 * together with the mid class by the multipole tree. The stored model lives in the context's
 * energy state, so a direct evaluation has to fill it before the estimate means anything.
 */
#include "energy/nonbonded_energy.h"

#include "energy/far_kernel.h"
#include "energy/hessian_pattern.h"
#include "energy/multipole_field.h"
#include "energy/pair_kernel.h"

namespace qlmin {
namespace {

constexpr double mmffChargeScale14 = 0.75;

struct ListedClass {
    PairList PairClasses::*list;
    HessPairClass blockClass;
    int buffer, electrostaticSlot, vdwSlot;
};

constexpr ListedClass oneFourClass{&PairClasses::pairs14, HessPairClass::OneFour, Buffer::Torsion, Slot::Elect14,
                                   Slot::Vdw14};
constexpr ListedClass touchClass{&PairClasses::touchPairs, HessPairClass::Touch, Buffer::Touch, Slot::ElectTouch,
                                 Slot::VdwTouch};
constexpr ListedClass nearClass{&PairClasses::nearPairs, HessPairClass::Near, Buffer::Near, Slot::ElectNear,
                                Slot::VdwNear};
constexpr ListedClass midClass{&PairClasses::midPairs, HessPairClass::Mid, Buffer::Mid, Slot::ElectMid, Slot::VdwMid};

// Adds to the class's buffer without clearing it, which lets the 1-4 pairs share one, but
// overwrites the two energy slots.
void addListedClass(const EnergyCall& call, const ListedClass& pairs, const PairModel& model) {
    SparseHessian& hessian = call.ctx.hessian;
    const PairStorage storage = storageOf(pairs.blockClass, hessian);
    const bool coupled = storage != PairStorage::DiagonalOnly;
    // A request for the pattern alone still needs the classes that couple atoms; one that fills
    // only diagonal blocks is spared its second derivatives.
    const bool curved = hessian.Mtype >= mtypeForPairs && (coupled || !call.has(Request::PatternOnly));
    const bool tiled = storage == PairStorage::Tiles;
    const PairSink sink{storage, tiled ? &hessian.tiled.pairs : nullptr,
                        tiled ? hessian.tiled.firstPlaceOf(pairs.blockClass) : 0};
    const PairEnergy energy =
        calcNonbondedPairs((call.ctx.pairs.*pairs.list).pairKeys, model, sink, call.into(pairs.buffer, curved));
    call.slot(pairs.electrostaticSlot) = energy.electrostatic;
    call.slot(pairs.vdwSlot) = energy.vdw;
}

void calcListedClass(const EnergyCall& call, const ListedClass& pairs, const PairModel& model) {
    call.clear(pairs.buffer);
    addListedClass(call, pairs, model);
}

/// They share the torsions' buffer, and are skipped with them.
void addOneFourPairs(const EnergyCall& call, PairModel model) {
    // Leaves both 1-4 slots as they were.
    if (call.has(Request::SkipTorsions)) return;
    // The model came by value, so the reduced scale does not reach the other classes.
    if (model.field == ForceField::Mmff94) model.chargeScale = mmffChargeScale14;
    addListedClass(call, oneFourClass, model);
}

double calcFarDirectly(const EnergyCall& call) {
    FFContext& ctx = call.ctx;
    const Evaluation at = call.into(Buffer::Far, !call.has(Request::PatternOnly));
    // Without interaction the energy is 0 and the far kernel is not called.
    const bool interacts = farPairsInteract(ctx);
    const double energy = interacts ? calcFarElectrostatics(ctx, at, call.has(Request::Unmoved)) : 0;
    // Couplings or rows formed while there were far pairs would count those that have become mid pairs twice.
    if (at.level == Derivatives::Second && (!interacts || ctx.pairs.nFarPairs() == 0)) {
        at.hessian.farGroups = {};
        at.hessian.farRows = {};
    }

    // The blocks are renewed with every second-derivative evaluation, the rest of the model only
    // on request, so the two may stem from different geometries.
    if (at.level == Derivatives::Second) ctx.energy.farBlocksRef = ctx.hessian.farDiagBlocks;
    if (call.has(Request::StoreFarModel)) {
        ctx.energy.farEnergyRef = energy;
        ctx.energy.farGradientRef = ctx.energy.gradientBuffers[Buffer::Far];
        ctx.energy.farCoordsRef.assign(at.xyz.begin(), at.xyz.end());
    }
    return energy;
}

/// A quadratic in each atom's displacement from the stored point.
double calcFarFromModel(const EnergyCall& call) {
    // Along one axis, with a stored energy of 2, gradient 3, block 4 and displacement 0.5, the
    // response is 2, the energy 2 + (3 + 1) · 0.5 = 4 and the gradient 3 + 2 = 5. Couplings
    // between atoms are left out.
    EnergyState& model = call.ctx.energy;
    const Evaluation at = call.into(Buffer::Far, !call.has(Request::PatternOnly));
    model.farGradientRef.resize(at.xyz.size());  // zero for what has not been stored yet
    model.farCoordsRef.resize(at.xyz.size());
    model.farBlocksRef.resize(at.xyz.size());
    double energy = model.farEnergyRef;
    for (int atom = 0; atom < call.ctx.nAtoms; ++atom) {
        const Vec3 d = at.xyz[atom] - model.farCoordsRef[atom];
        const Vec3 response = model.farBlocksRef[atom] * d;
        energy += vecDot(model.farGradientRef[atom] + 0.5 * response, d);
        if (at.level >= Derivatives::First) at.gradient[atom] = model.farGradientRef[atom] + response;
    }
    // These blocks are the exact second derivative of the quadratic, so energy, gradient and
    // Hessian agree.
    if (at.level == Derivatives::Second) at.hessian.farDiagBlocks = model.farBlocksRef;
    return energy;
}

}  // namespace

void calcNonbondedClasses(const EnergyCall& call) {
    const PairModel model = pairModelOf(call.ctx, call.ctx.forceField());
    const PairClass outermost = call.outermostClass();
    addOneFourPairs(call, model);
    if (outermost >= PairClass::Touch) calcListedClass(call, touchClass, model);
    if (outermost >= PairClass::Near) calcListedClass(call, nearClass, model);
    // Has to precede both the early return and the far sum: far pairs that do not interact write
    // nothing here, and the buffer may be copied into the stored model.
    call.clear(Buffer::Far);
    if (outermost < PairClass::Mid) return;

    calcListedClass(call, midClass, model);
    // With Mid as the outermost class the far pairs still count, but through the stored model.
    call.slot(Slot::ElectFar) = outermost == PairClass::Far ? calcFarDirectly(call) : calcFarFromModel(call);
    call.slot(Slot::VdwFar) = 0;
}

void calcNonbondedMultipole(const EnergyCall& call) {
    FFContext& ctx = call.ctx;
    const PairModel model = pairModelOf(ctx, ctx.forceField());
    addOneFourPairs(call, model);
    calcListedClass(call, touchClass, model);
    calcListedClass(call, nearClass, model);

    // The list of mid pairs is not used here. The tree's direct part takes over the mid buffer and
    // slots, its translated part the far ones.
    call.clear(Buffer::Mid);
    call.clear(Buffer::Far);
    const MultipoleEnergy energy = calcMultipoleField(
        ctx, model, call.into(Buffer::Mid, ctx.hessian.Mtype >= mtypeForPairs), call.into(Buffer::Far, false));
    call.slot(Slot::ElectMid) = energy.direct.electrostatic;
    call.slot(Slot::VdwMid) = energy.direct.vdw;
    call.slot(Slot::ElectFar) = energy.translated;
    call.slot(Slot::VdwFar) = 0;
}

}  // namespace qlmin
