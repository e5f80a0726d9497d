/*
 * Goes through bonds, angles, out-of-plane terms, torsions and nonbonded pairs in turn, and asks
 * inOneGroup whether the atoms of each can move against one another. Bonds stay in place with a
 * negative constant, the other valence terms are erased from their lists, and pairs are subtracted
 * from theirs. The lists therefore have to be filled before hideRigidTerms is called. Totals are
 * printed from print level 2 and single terms from level 3.
 */
#include "forcefield/rigid_groups.h"

#include <algorithm>
#include <cmath>

namespace qlmin {
namespace {

bool listsTerms(const FFContext& ctx) { return ctx.printLevel >= 3; }

void reportCount(const FFContext& ctx, std::size_t count, const char* what) {
    if (ctx.printLevel >= 2) mmPrintf("Dropped %zu rigid %s forces\n", count, what);
}

/// The bonds stay in their list, switched off, as other terms refer to them by their place.
int switchOffRigidBonds(FFContext& ctx) {
    int count = 0;
    for (BondTerm& bond : ctx.terms.bondAtoms) {
        if (!ctx.inOneGroup(bond.i, bond.j)) continue;
        if (listsTerms(ctx)) mmPrintf("Zeroing rigid bond force: %4s -%4s\n", ctx.label(bond.i), ctx.label(bond.j));
        // Taking the absolute value first keeps a constant that is already negative from being
        // switched on again. The magnitude survives the change.
        bond.bondK = -std::abs(bond.bondK);
        ++count;
    }
    reportCount(ctx, count, "bond");
    return count;
}

// An end of an angle may be a ligand point that stands for several atoms. The angle is rigid only
// if every atom of both ends shares the vertex's group; the listing names just one atom for each
// end.
template <class Term>
std::size_t dropRigidAngles(const FFContext& ctx, CountedVector<Term>& angles, const char* what) {
    const auto movesWithVertex = [&](int end, int vertex) {
        return std::ranges::all_of(atomsOfEnd(end, ctx.terms.ligandPoints),
                                   [&](int atom) { return ctx.inOneGroup(vertex, atom); });
    };
    return std::erase_if(angles, [&](const Angle& angle) {
        const bool rigid = movesWithVertex(angle.i, angle.j) && movesWithVertex(angle.k, angle.j);
        if (rigid && listsTerms(ctx)) {
            mmPrintf("Dropping rigid %s: %4s -%4s -%4s\n", what, ctx.label(ctx.terms.atomOfEnd(angle.i)),
                     ctx.label(angle.j), ctx.label(ctx.terms.atomOfEnd(angle.k)));
        }
        return rigid;
    });
}

void dropRigidAngles(FFContext& ctx) {
    ValenceTerms& terms = ctx.terms;
    std::size_t count = dropRigidAngles(ctx, terms.angleAtoms, "angle force");
    count += dropRigidAngles(ctx, terms.mmffAngleAtoms, "angle force");
    count += dropRigidAngles(ctx, terms.fourierAngleAtoms, "angle force");
    reportCount(ctx, count, "angle");
    if (isMmffFamily(ctx.forceField())) {
        reportCount(ctx, dropRigidAngles(ctx, terms.linearAngleAtoms, "linear angle"), "linear-angle");
    }
}

template <class Term>
std::size_t dropRigidFourAtomTerms(const FFContext& ctx, CountedVector<Term>& terms, const char* what,
                                   const char* lastSeparator) {
    return std::erase_if(terms, [&](const Term& term) {
        const bool rigid = ctx.inOneGroup(term.i, term.j, term.k, term.l);
        if (rigid && listsTerms(ctx)) {
            mmPrintf("Dropping rigid %s: %4s -%4s -%4s%s%4s\n", what, ctx.label(term.i), ctx.label(term.j),
                     ctx.label(term.k), lastSeparator, ctx.label(term.l));
        }
        return rigid;
    });
}

/// Returns the pairs that it took from the list.
PairList dropRigidPairs(const FFContext& ctx, PairList& list, int listNumber) {
    // The rigid pairs are gathered in a list of the same key stride and subtracted afterwards, so
    // the list is not changed while it is being walked.
    PairList rigid{.keyStride = list.keyStride};
    forEachPair(list, [&](int i, int j) {
        if (!ctx.inOneGroup(i, j)) return;
        if (listsTerms(ctx)) {
            mmPrintf("Dropping rigid nonbonded term: (%d) %4s -%4s\n", listNumber, ctx.label(i), ctx.label(j));
        }
        addPair(rigid, i, j);
    });
    subtractPairList(list, rigid);
    return rigid;
}

/// A pair in no list would count as far and find its way back from there, so the dropped ones are excluded.
void dropRigidPairs(FFContext& ctx) {
    PairClasses& pairs = ctx.pairs;
    int listNumber = 1;
    // The 1-4 pairs add to the printed count only. The three lists in the loop also lower
    // nNonbondedPairs and feed excludedPairs. In the listing, 1-4 pairs are number 1 and the
    // touch, near and mid lists are 2, 3 and 4.
    const PairList rigid14Pairs = dropRigidPairs(ctx, pairs.pairs14, listNumber);
    int count = rigid14Pairs.pairCount();
    for (PairList* list : {&pairs.touchPairs, &pairs.nearPairs, &pairs.midPairs}) {
        const PairList rigid = dropRigidPairs(ctx, *list, ++listNumber);
        mergePairList(pairs.excludedPairs, rigid);
        pairs.nNonbondedPairs -= rigid.pairCount();
        count += rigid.pairCount();
    }
    if (ctx.printLevel >= 2) {
        mmPrintf("Dropped %d nonbonded terms from lists\n", count);
        mmPutText("        May drop more long range terms\n");
    }
}

}  // namespace

void hideRigidTerms(FFContext& ctx, UnconstrainedForceField& saved) {
    // The count has to be kept here because the length of the bond list does not show how many
    // were switched off.
    saved.rigidBondsZeroed = switchOffRigidBonds(ctx);
    dropRigidAngles(ctx);
    reportCount(ctx, dropRigidFourAtomTerms(ctx, ctx.terms.oopAtoms, "OOP force", "; "), "OOP");
    reportCount(ctx, dropRigidFourAtomTerms(ctx, ctx.terms.torsionAtoms, "torsion term", " -"), "torsion");
    dropRigidPairs(ctx);
}

}  // namespace qlmin
