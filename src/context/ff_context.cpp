/*
 * Manages the life of the calculation record attached to a molecule. Creation discards any earlier
 * record, sets views onto the molecule's arrays and then copies its settings, which can be
 * refreshed later without a rebuild. A force-field reset works on an existing record and rebuilds
 * types, terms and pair lists from the atom hints and the atom count.
 */
#include "context/ff_context.h"

#include <algorithm>

#include "support/elements.h"

namespace qlmin {

FFContext& createFFContext(MmMolecule& molecule) {
    destroyFFContext(molecule);
    molecule.ffContext = new FFContext;
    addAllocR(sizeof(FFContext));

    FFContext& ctx = *molecule.ffContext;
    const auto n = static_cast<std::size_t>(molecule.nAtoms);
    ctx.molecule = &molecule;
    ctx.nAtoms = molecule.nAtoms;
    ctx.atomicNumbers = {molecule.atomicNumbers, n};
    ctx.atomHints = {molecule.atomHints, n};
    ctx.movable = {molecule.movable, n};
    ctx.bondTable = BondTable(molecule.bondTable);
    ctx.nDummyAtoms = static_cast<int>(std::ranges::count(ctx.atomicNumbers, Element::Dummy));
    // Reads through `ctx.molecule`, so that pointer has to be set first.
    refreshSettings(ctx);
    return ctx;
}

// Sets `needsSetup` even when there was no context; deleting a null pointer does nothing.
void destroyFFContext(MmMolecule& molecule) {
    delete molecule.ffContext;
    molecule.ffContext = nullptr;
    molecule.needsSetup = 1;
}

void refreshSettings(FFContext& ctx) {
    const MmMolecule& molecule = *ctx.molecule;
    ctx.keyFlags = molecule.keyFlags;
    ctx.keyFlags2 = molecule.keyFlags2;
    ctx.printLevel = molecule.printLevel;
    ctx.nonbondedRanges = molecule.nonbondedRanges;
}

void allocateEnergyState(FFContext& ctx) {
    for (auto& buffer : ctx.energy.gradientBuffers) buffer.assign(ctx.nAtoms, {});
    ctx.energy.cartesianGradient.assign(ctx.nAtoms, {});
}

void resetForceField(FFContext& ctx) {
    ctx.bondTable.dropAmendments();
    ctx.typing = {};
    ctx.typing.atomTypes.assign(ctx.atomHints.begin(), ctx.atomHints.end());
    ctx.typing.typeNames.resize(ctx.nAtoms);
    ctx.terms = {};
    ctx.terms.firstBondOfAtom.assign(ctx.nAtoms, noBond);
    ctx.nonbonded = {};

    ctx.pairs = {};
    PairClasses& pairs = ctx.pairs;
    ClassChangeLists& changes = pairs.classChangeLists;
    for (PairList* list :
         {&pairs.pairs14, &pairs.angle14Pairs, &pairs.ligandAnglePairs, &pairs.excludedPairs, &pairs.touchPairs,
          &pairs.nearPairs, &pairs.midPairs, &changes.touchToNear, &changes.nearToTouch, &changes.nearToMid,
          &changes.midToNear, &changes.midToFar, &changes.farToMid}) {
        // The reset above cleared the strides. Keys are low · stride + high, so with 10 atoms the
        // pair (2, 7) has key 27.
        list->keyStride = ctx.nAtoms;
    }
}

}  // namespace qlmin
