/*
 * Keeps each non-bonded pair in the list of its distance class: touch, near or mid. Far pairs are
 * not listed; they are those that no other list accounts for. A full sort fills the lists from all
 * distances, while a re-classification first collects every crossing in the change lists and only
 * then edits the class lists. Under multipoles both jobs go to the cell-based routines instead.
 * The sorted flag is down while the lists are in flux, and a change of class marks the Hessian
 * stale.
 */
#include "energy/pair_classes.h"

#include <array>
#include <cmath>

#include "context/reports.h"
#include "energy/grid_pairs.h"
#include "energy/pair_rows.h"
#include "energy/periodic_box.h"

namespace qlmin {
namespace {

/// Calls visit(i, j, r²) in key order for every pair that `skipped` does not hold.
template <class Rows, class Visit>
void forEachOtherPair(const FFContext& ctx, std::span<const Vec3> xyz, Rows skipped, Visit&& visit) {
    const PeriodicBox box(ctx);
    // Holds for each atom the last row that skipped it, so nothing is reset between rows. If row 2
    // skips atom 5, the entry is 2; row 3 finds 2 ≠ 3 and visits the pair (3, 5).
    CountedVector<int> skippedInRow(ctx.nAtoms, -1);
    for (int i = 0; i < ctx.nAtoms; ++i) {
        skipped.forEachPartner(i, [&](int j) { skippedInRow[j] = i; });
        for (int j = i + 1; j < ctx.nAtoms; ++j) {
            if (skippedInRow[j] != i) visit(i, j, box.squaredDistance(xyz[i], xyz[j]));
        }
    }
}

// Touching is tested first and so wins over the near range. A pair beyond the far bound is added
// nowhere, and that makes it a far pair.
void classifyByDistance(FFContext& ctx, std::span<const Vec3> xyz) {
    PairClasses& pairs = ctx.pairs;
    const NonbondedRanges ranges = ctx.nonbondedRanges;
    forEachOtherPair(ctx, xyz, ClasslessRows(ctx), [&](int i, int j, double r2) {
        if (touches(ctx, i, j, r2)) {
            addPair(pairs.touchPairs, i, j);
        } else if (r2 < square(ranges.near)) {
            addPair(pairs.nearPairs, i, j);
        } else if (r2 < square(ranges.far)) {
            addPair(pairs.midPairs, i, j);
        }
    });
}

// Having no list to walk, this goes through all pairs of atoms and skips those known not to be
// far. It must run before the class lists are edited, since they tell which pairs to skip.
void findFarToMidPairs(FFContext& ctx, std::span<const Vec3> xyz, double cutoff) {
    if (ctx.pairs.nFarPairs() == 0) return;
    forEachOtherPair(ctx, xyz, NotFarRows(ctx), [&](int i, int j, double r2) {
        if (r2 < square(cutoff)) addPair(ctx.pairs.classChangeLists.farToMid, i, j);
    });
}

// The buffer stops pairs near a bound from switching back and forth. With a buffer of 0.1 and a
// near bound of 8, a near pair becomes mid beyond 8.8 and returns below 7.2; in between it stays
// where it is. The touch bound is widened outward only.
void findClassChanges(FFContext& ctx, std::span<const Vec3> xyz, PairClass outermost) {
    const NonbondedRanges ranges = ctx.nonbondedRanges;
    const double inward = 1 - ranges.buffer;
    const double outward = 1 + ranges.buffer;
    const PeriodicBox box(ctx);
    const auto forEachDistance = [&](const PairList& list, auto&& visit) {
        forEachPair(list, [&](int i, int j) { visit(i, j, std::sqrt(box.squaredDistance(xyz[i], xyz[j]))); });
    };
    // Where this gives 0, a touching pair moves out and no near pair moves in.
    const auto touchDistance = [&](int i, int j, double r) {
        const bool hasSize = r < ranges.vdw2 || hasPlainCoulomb(ctx.forceField());
        return hasSize ? ranges.touch * ctx.nonbonded.vdwOfAtoms(i, j).vdwRStar : 0;
    };
    ClassChangeLists& changes = ctx.pairs.classChangeLists;

    // Each stage reads one more list. With Touch outermost, pairs can leave the touch class but
    // none can enter it.
    if (outermost < PairClass::Touch) return;
    forEachDistance(ctx.pairs.touchPairs, [&](int i, int j, double r) {
        if (r > outward * touchDistance(i, j, r)) addPair(changes.touchToNear, i, j);
    });
    if (outermost < PairClass::Near) return;
    forEachDistance(ctx.pairs.nearPairs, [&](int i, int j, double r) {
        if (r < touchDistance(i, j, r)) {
            addPair(changes.nearToTouch, i, j);
        } else if (r > outward * ranges.near) {
            addPair(changes.nearToMid, i, j);
        }
    });
    if (outermost < PairClass::Mid) return;
    forEachDistance(ctx.pairs.midPairs, [&](int i, int j, double r) {
        if (r < inward * ranges.near) {
            // Pairs leave for the far class only when that class is evaluated directly. With Mid
            // outermost its energy comes from a stored model, which knows nothing of a pair that
            // has just left the mid list.
            addPair(changes.midToNear, i, j);
        } else if (r > outward * ranges.far && outermost == PairClass::Far) {
            addPair(changes.midToFar, i, j);
        }
    });
    if (outermost == PairClass::Far) findFarToMidPairs(ctx, xyz, inward * ranges.far);
}

// The pairs are held by reference, so a table made before the search shows what the search finds.
struct Move {
    const char* label;
    PairList& pairs;
    PairList *from, *to;  ///< null for the far class
};

using Moves = std::array<Move, 6>;

Moves movesOf(PairClasses& pairs) {
    ClassChangeLists& changes = pairs.classChangeLists;
    return {{{"touch->near : ", changes.touchToNear, &pairs.touchPairs, &pairs.nearPairs},
             {"near ->touch: ", changes.nearToTouch, &pairs.nearPairs, &pairs.touchPairs},
             {"near ->mid  : ", changes.nearToMid, &pairs.nearPairs, &pairs.midPairs},
             {"mid  ->near : ", changes.midToNear, &pairs.midPairs, &pairs.nearPairs},
             {"mid  ->far  : ", changes.midToFar, &pairs.midPairs, nullptr},
             {"far  ->mid  : ", changes.farToMid, nullptr, &pairs.midPairs}}};
}

// Runs after the moves, so the class counts are the new ones. Atoms are numbered from 1 in the
// output.
void printMoves(const FFContext& ctx, const Moves& moves, int total) {
    mmPrintf(" %d atom-pairs have changed classes.\n", total);
    for (const Move& move : moves) {
        mmPrintf("%s%3d\n", move.label, move.pairs.pairCount());
        if (ctx.printLevel < 4) continue;
        forEachPair(move.pairs, [](int i, int j) { mmPrintf("   [%3d,%3d]\n", i + 1, j + 1); });
    }
    const PairClasses& pairs = ctx.pairs;
    mmPrintf("\n Sorted Non-bonded interactions:\n");
    mmPrintf("Touching  : %4d  Mid Pairs: %4d\n", pairs.touchPairs.pairCount(), pairs.midPairs.pairCount());
    mmPrintf("Near Pairs: %4d  Far Pairs: %4d\n", pairs.nearPairs.pairCount(), pairs.nFarPairs());
}

ClassChanges resortNonbondedPairs(FFContext& ctx, std::span<const Vec3> xyz, PairClass outermost) {
    const Moves moves = movesOf(ctx.pairs);
    // Otherwise the crossings of the previous call would be applied again.
    for (const Move& move : moves) move.pairs.pairKeys.clear();
    // All crossings are found before any is applied, so a pair moves by one class at most. One
    // that went from touching straight to mid distance becomes near now and mid in a later call.
    findClassChanges(ctx, xyz, outermost);

    int total = 0;
    for (const Move& move : moves) {
        if (move.pairs.empty()) continue;
        total += move.pairs.pairCount();
        // The far class has no list to edit: a pair joins it by leaving the mid list and leaves it
        // by entering that list.
        if (move.from != nullptr) subtractPairList(*move.from, move.pairs);
        if (move.to != nullptr) mergePairList(*move.to, move.pairs);
    }
    if (total > 0 && ctx.printLevel >= 3) printMoves(ctx, moves, total);
    const ClassChangeLists& changes = ctx.pairs.classChangeLists;
    return {.any = total > 0, .touchBoundary = !changes.touchToNear.empty() || !changes.nearToTouch.empty()};
}

}  // namespace

State sortNonbondedPairs(FFContext& ctx, std::span<const Vec3> xyz) {
    PairClasses& pairs = ctx.pairs;
    const int n = ctx.nAtoms;
    // Lowered first and raised only at the end, so a sort that runs out of memory does not pass
    // for a finished one.
    pairs.pairsSorted = false;
    ctx.hessian.stale = true;
    const State state = guardAllocation(" ERROR: Ran out of memory in sorted grid\n", [&] {
        for (PairList* list : {&pairs.touchPairs, &pairs.nearPairs, &pairs.midPairs}) initPairList(*list, n, 8 * n);
        if (usesMultipoles(ctx)) {
            classifyByCell(ctx, xyz.first(n));
        } else {
            classifyByDistance(ctx, xyz);
        }
        if (solvationOf(ctx.keyFlags2) != Solvation::None) {
            buildSortedGrid(ctx.grid, xyz.first(n), ctx.nonbondedRanges.gridStep);
        }
    });
    if (failed(state)) return state;

    pairs.pairsSorted = true;
    // Five atoms with 4 excluded pairs give 10 - 4 = 6. The product is formed in 64 bits because
    // n(n - 1) overflows a 32-bit int from 46342 atoms on, well before its half does.
    pairs.nNonbondedPairs = static_cast<int>(int64_t{n} * (n - 1) / 2) - pairs.excludedPairs.pairCount();
    if (ctx.printLevel >= 3) {
        mmPrintf("\n Sorted Non-bonded interactions:\n");
        printTermCounts(ctx);
    }
    return State::Success;
}

// With None, neither the lists nor the flags are touched. If an allocation throws, the sorted flag
// stays down. The cell-based path does not take the outermost class into account.
ClassChanges reclassifyPairs(FFContext& ctx, std::span<const Vec3> xyz, PairClass outermost) {
    if (outermost == PairClass::None) return {};
    ctx.pairs.pairsSorted = false;
    const ClassChanges changes =
        usesMultipoles(ctx) ? reclassifyByCell(ctx, xyz) : resortNonbondedPairs(ctx, xyz, outermost);
    ctx.pairs.pairsSorted = true;
    if (changes.any) ctx.hessian.stale = true;
    return changes;
}

}  // namespace qlmin
