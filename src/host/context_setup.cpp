/*
 * Decides whether a molecule needs a fresh force-field context and builds one in stages.
 * buildContext creates the context, estimates its bond capacity, types the atoms and assigns the
 * energy terms, then lists the pairs that those terms exclude and derives the record size from
 * them, so each stage reads what earlier ones left in the FFContext. Typing may step down from
 * MMFF94 or CHARMM to SYBYL, and from there to X, but only under EXTEND. A failing stage ends the
 * build with its State.
 */
#include "host/context_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "context/ff_context.h"
#include "energy/charge_smoothing.h"
#include "forcefield/set_up.h"
#include "host/setup_reports.h"
#include "support/allocation.h"
#include "support/messages.h"
#include "support/property_list.h"
#include "typing/sybyl_types.h"

namespace qlmin {
namespace {

// Sizes are summed in 64 bits and cut off at the largest int, so a huge molecule gets a capped
// size instead of a negative one.
int clampedToInt(int64_t count) { return static_cast<int>(std::min<int64_t>(count, std::numeric_limits<int>::max())); }

/// The stretch terms that constraints may add.
int64_t constraintBondRoom(const MmMolecule& molecule, int nConstraints) {
    // While slots are free, each slot is counted as the dearest kind, one stretch for itself and
    // two more as for a dihedral. 20 slots give 60, which also covers those not yet filled.
    if (nConstraints < molecule.maxConstraints) return int64_t{3} * molecule.maxConstraints;
    // With no slot left the kinds can be counted. Four constraints, of which one is an angle and
    // one a dihedral and the others add nothing, give 4 + 2 + 1 + 2 = 9.
    int64_t room = nConstraints + 2;
    for (const MmConstraint& constraint : std::span(molecule.constraints, nConstraints)) {
        const ConstraintKind kind = kindOf(constraint);
        if (kind == ConstraintKind::Angle) room += 1;
        if (kind == ConstraintKind::Dihedral || kind == ConstraintKind::Planar) room += 2;
    }
    return room;
}

// Sums the degrees of the atoms, so each bond counts twice, once at either end. Water has degrees
// 2, 1 and 1: nEntries becomes 1 + 4 = 5 and nAngles 1.
State estimateBondCapacity(FFContext& ctx, int nConstraints) {
    std::array<int32_t, maxNeighbours> neighbours{};
    int64_t nEntries = 1;
    int64_t nAngles = 0;
    for (int32_t id = 1; id <= ctx.nAtoms; ++id) {
        int32_t degree = 0;
        const State state{connected_atoms_(ctx.molecule->bondTable, &id, &degree, neighbours.data())};
        if (failed(state)) return state;
        nEntries += degree;
        nAngles += degree * (degree - 1) / 2;
    }
    // A count kept by the molecule itself replaces the sum. The loop is still needed for nAngles
    // and to catch a failing lookup.
    if (ctx.molecule->nBondEntries > 0) nEntries = ctx.molecule->nBondEntries;
    const int64_t etaBonds = int64_t{maxNeighbours} * ctx.nDummyAtoms;
    ctx.bondCapacity = clampedToInt(nEntries + ctx.nAtoms + constraintBondRoom(*ctx.molecule, nConstraints) + etaBonds +
                                    (ctx.forceField() == ForceField::Charmm ? nAngles : 0));
    return State::Success;
}

// Other failures, such as a lack of memory, go straight back to the caller, since a more general
// force field would not cure them.
bool mayFallBack(const FFContext& ctx, SetupResult result) {
    return result.state == State::SetupFailed && (ctx.keyFlags & KeyFlag::Extend);
}

// Reports extensions whatever setUpXFF says about them, so a successful run on X still has to pass
// acceptEstimates.
SetupResult setUpX(FFContext& ctx, std::span<const Vec3> xyz) {
    return {setUpXFF(ctx, xyz).state, /*usedExtensions=*/true};
}

SetupResult setUpSybylOrX(FFContext& ctx, std::span<const Vec3> xyz) {
    defaultAtomTypes(DefaultTypes::ForSybyl, ctx.atomHints, ctx.atomicNumbers);
    resetForceField(ctx);
    const SetupResult result = setUpSybyl(ctx, xyz);
    if (!mayFallBack(ctx, result)) return result;

    mmPrintf("Fatal Error in determining Sybyl Atom types. Trying X\n");
    // The SYBYL types are moved out before the reset and put back after it, so setUpX can start
    // from them whatever the reset clears.
    CountedVector<int> sybylTypes = std::move(ctx.typing.atomTypes);
    resetForceField(ctx);
    ctx.typing.atomTypes = std::move(sybylTypes);
    return setUpX(ctx, xyz);
}

/// MMFF94 or CHARMM. After a fall-back the molecule stays with SYBYL for later runs, too.
SetupResult setUpOrFallBack(FFContext& ctx, std::span<const Vec3> xyz) {
    const bool charmm = ctx.forceField() == ForceField::Charmm;
    resetForceField(ctx);
    const SetupResult result = charmm ? setUpCharmm(ctx) : setUpMerck(ctx, xyz);
    if (!mayFallBack(ctx, result)) return result;

    mmPrintf("Fatal Error in determining %s Atom types. Trying Sybyl\n", charmm ? "Charmm" : "Merck");
    // Both copies of the flags must change together. needsNewContext compares the context's force
    // field with the molecule's, and a difference would force a rebuild on the next run.
    chooseForceField(ctx.molecule->keyFlags, ForceField::Sybyl);
    chooseForceField(ctx.keyFlags, ForceField::Sybyl);
    return setUpSybylOrX(ctx, xyz);
}

SetupResult setUpForceField(FFContext& ctx) {
    const std::span<const Vec3> xyz = coordinatesOf(*ctx.molecule);
    switch (ctx.forceField()) {
    case ForceField::Mmff94:
    case ForceField::MmffUb:
    case ForceField::Charmm: return setUpOrFallBack(ctx, xyz);
    case ForceField::Sybyl: return setUpSybylOrX(ctx, xyz);
    case ForceField::XOnly:
        defaultAtomTypes(DefaultTypes::ForX, ctx.atomHints, ctx.atomicNumbers);
        resetForceField(ctx);
        return setUpX(ctx, xyz);
    default: return {State::BadKeyword};
    }
}

// Any one of the three keywords is enough to accept estimated terms. A fall-back requires EXTEND,
// so one that succeeds is accepted here as well.
State acceptEstimates(FFContext& ctx) {
    if (ctx.keyFlags & (KeyFlag::Extend | KeyFlag::DefZero | KeyFlag::FMissing)) {
        if (ctx.forceField() == ForceField::Sybyl) ctx.molecule->resultFlags |= ResultFlag::SybylEstimates;
        return State::Success;
    }
    if (ctx.keywordPrintLevel() > 0) {
        mmPrintf("..Make sure the bonding is correct.\n");
        mmPrintf("..To overide try keywords EXTEND, DEFZERO, or FMISSING\n");
        mmPrintf("..Exiting early\n\n");
    }
    return State::MissingParameters;
}

void listExcludedPairs(FFContext& ctx) {
    const ValenceTerms& terms = ctx.terms;
    CountedVector<AtomPair> bonded;
    bonded.reserve(terms.bondAtoms.size() + terms.mmffAngleAtoms.size() + terms.angleAtoms.size());
    for (const BondTerm& bond : terms.forceFieldBonds()) bonded.push_back({bond.i, bond.j});
    const auto addEnds = [&](const auto& angles) {
        for (const Angle& angle : angles) {
            const int i = terms.atomOfEnd(angle.i);
            const int k = terms.atomOfEnd(angle.k);
            // The lower atom goes first, so ends 7 and 3 give {3, 7}, and two angles that share
            // their ends give equal pairs.
            bonded.push_back({std::min(i, k), std::max(i, k)});
        }
    };
    addEnds(terms.mmffAngleAtoms);
    addEnds(terms.linearAngleAtoms);
    addEnds(terms.angleAtoms);
    addEnds(terms.fourierAngleAtoms);

    PairClasses& pairs = ctx.pairs;
    // This merge must come before pairs14 joins the exclusions below, or the pairs from
    // angle14Pairs would be missing there.
    mergePairList(pairs.pairs14, pairs.angle14Pairs);
    addPairs(pairs.excludedPairs, bonded);
    mergePairList(pairs.excludedPairs, pairs.ligandAnglePairs);
    mergePairList(pairs.excludedPairs, pairs.pairs14);
}

/// Room for every bond, angle and torsion, and for about four touching pairs per atom.
int geometryRecordSize(const FFContext& ctx) {
    const ValenceTerms& terms = ctx.terms;
    const int64_t n = ctx.nAtoms;
    const int64_t nAngles = std::ssize(terms.mmffAngleAtoms) + std::ssize(terms.linearAngleAtoms) +
                            std::ssize(terms.angleAtoms) + std::ssize(terms.fourierAngleAtoms);
    // The capacity includes spare room for constraints, so it is held to n * n, but not below the
    // bonds that exist.
    const int64_t nBonds = std::clamp<int64_t>(ctx.bondCapacity, terms.nForceFieldBonds(), n * n);
    // For 100 atoms with a capacity of 700, 180 angles and 270 torsions this gives 700 + 360 + 270
    // + 10 + 400 = 1740.
    return clampedToInt(nBonds + 2 * nAngles + std::ssize(terms.torsionAtoms) + 10 + 4 * n);
}

// Rounds instead of truncating, because fractions may not add up exactly: ten charges of 0.1 sum
// to just under 1, which a plain cast would turn into 0.
int netChargeOf(std::span<const double> formalCharges) {
    return static_cast<int>(std::lround(std::accumulate(formalCharges.begin(), formalCharges.end(), 0.0)));
}

State assignForceField(FFContext& ctx, int nConstraints) {
    ctx.bondTable.dropAmendments();
    if (const State state = estimateBondCapacity(ctx, nConstraints); failed(state)) return state;
    allocateEnergyState(ctx);
    // Without PARTIAL this overwrites the host's own array, so marks from an earlier partial run
    // no longer hold atoms.
    if (!(ctx.keyFlags & KeyFlag::Partial)) std::fill_n(ctx.molecule->movable, ctx.nAtoms, Movable::Free);

    const SetupResult result = setUpForceField(ctx);
    // A force-field code that names none is reported by the summary.
    if (failed(result.state) && result.state != State::BadKeyword) return result.state;
    if (ctx.keywordPrintLevel() > 0) printRunSummary(ctx, nConstraints, result.usedExtensions);
    return result.usedExtensions ? acceptEstimates(ctx) : result.state;
}

}  // namespace

bool needsNewContext(const MmMolecule& molecule) {
    const FFContext* ctx = molecule.ffContext;
    // Of the atoms only the number is compared below. A host that swaps elements or bonds at the
    // same count has to set needsSetup.
    if (molecule.needsSetup != 0 || ctx == nullptr) return true;
    constexpr uint32_t parameterChoices = KeyFlag2::SolvationMask | KeyFlag2::Mmff94s | KeyFlag2::CnTorsionFix;
    return ctx->nAtoms != molecule.nAtoms || ctx->forceField() != forceFieldOf(molecule.keyFlags) ||
           ((ctx->keyFlags2 ^ molecule.keyFlags2) & parameterChoices) ||
           ctx->nonbondedRanges.vdw != molecule.nonbondedRanges.vdw ||
           ctx->nonbondedRanges.vdw2 != molecule.nonbondedRanges.vdw2;
}

State buildContext(MmMolecule& molecule, int nConstraints) {
    freePropList();  // what an earlier set-up stored must not reach this molecule's archive
    // A Hessian fits the atoms of the context that it came from; without that context its size is not known.
    if (molecule.ffContext == nullptr || molecule.ffContext->nAtoms != molecule.nAtoms) {
        freeAndClear(molecule.hessian);
    }
    // Comes after the Hessian test above, which needs the atom count of the old context.
    State state =
        guardAllocation("Unable to allocate memory for holding Molecules params\n", [&] { createFFContext(molecule); });
    if (failed(state)) return state;
    FFContext& ctx = *molecule.ffContext;
    const NonbondedRanges& ranges = ctx.nonbondedRanges;
    ctx.chargeSmoothing = setChargeSmoothingBuffered(ranges.farElect, ranges.farElect2, ctx.printLevel);
    if (ctx.printLevel > 1) printRangeDiagram(ranges);

    if (const Solvation solvent = solvationOf(ctx.keyFlags2);
        solvent == Solvation::Sm50r || solvent == Solvation::Sm50rCheap) {
        state = guardAllocation("Unable to allocate memory for Solvation calculation.\n",
                                [&] { ctx.solvation.spheres.reserve(ctx.nAtoms); });
        if (failed(state)) return state;
    }

    state = guardAllocation("Unable to allocate memory in Merck ForceField Calc. (1)\n",
                            [&] { return assignForceField(ctx, nConstraints); });
    if (failed(state)) return state;

    state = guardAllocation(
        "Unable to allocate memory for list of non-long-range pairs\n", [&] { listExcludedPairs(ctx); },
        State::SetupFailed);
    if (failed(state)) return state;
    if (ctx.printLevel > 2) printExcludedPairs(ctx);

    ctx.history.geomHistorySize = geometryRecordSize(ctx);
    molecule.netCharge = netChargeOf(ctx.typing.formalCharges);
    // Cleared only once every stage has succeeded, so a set-up requested through this flag is
    // tried again after a failure.
    molecule.needsSetup = 0;
    return State::Success;
}

}  // namespace qlmin
