#include "energy/grid_pairs.h"

#include <algorithm>
#include <utility>

#include "energy/atom_set.h"
#include "energy/pair_rows.h"

namespace qlmin {
namespace {

/// In Å. With smaller cells, pairs at bonding distances would be left to the expansions.
constexpr double leastStep = 4;
/// In Å: an atom keeps its cell until it lies this far outside it. The cells decide which pairs are near (buffered
/// Coulomb and van der Waals) and which are far (plain Coulomb, mostly through the expansions), so the energy steps by
/// up to a tenth of a kcal/mol where an atom changes cells. Binned afresh at every re-classification, 216 waters hopped
/// an atom back and forth across one boundary until their cycles ran out, from 3 of 15 perturbed starts; with 0.1 Å,
/// from none of 47. A wider margin lets atoms stray further from the cells that the expansions assume.
constexpr double cellMargin = 0.1;
/// The grid is laid anew once a cell of its outermost layer holds more atoms.
constexpr int maxStrays = 3;

void rebuildTree(FFContext& ctx) {
    explainAllocation(" ERROR: Ran out of memory generating Oct Tree\n",
                      [&] { buildOctTree(ctx.octTree, ctx.pairs.excludedPairs); });
}

void updateGridPairs(FFContext& ctx, std::span<const Vec3> xyz) {
    PairRows excluded(ctx.pairs.excludedPairs);
    AtomSet partners(ctx.nAtoms);
    for (int i = 0; i < ctx.nAtoms; ++i) {
        forEachAtomAround(ctx.octTree.grid, i, [&](int j) {
            if (j > i) partners.insert(j);
        });
        excluded.forEachPartner(i, [&](int j) { partners.erase(j); });
        const bool grouped = dropsGroupPairs(ctx) && ctx.inOneGroup(i);
        partners.drain(i, [&](int j) {
            if (grouped && ctx.inOneGroup(i, j)) return;
            const bool touching = touches(ctx, i, j, squaredLength(xyz[i] - xyz[j]));
            addPair(touching ? ctx.pairs.touchPairs : ctx.pairs.nearPairs, i, j);
        });
    }
}

}  // namespace

void classifyByCell(FFContext& ctx, std::span<const Vec3> xyz) {
    buildSortedGrid(ctx.octTree.grid, xyz, std::max(leastStep, ctx.nonbondedRanges.gridStep));
    rebuildTree(ctx);
    updateGridPairs(ctx, xyz);
}

ClassChanges reclassifyByCell(FFContext& ctx, std::span<const Vec3> xyz) {
    SortedGrid& grid = ctx.octTree.grid;
    resortAtomsIntoGrid(grid, xyz, cellMargin);
    // The pairs of a frozen group are dropped in adjacent cells and counted beyond, so its cells must stay put.
    if (maxBoundaryOccupancy(grid) > maxStrays && !dropsGroupPairs(ctx)) {
        explainAllocation("ERROR: Ran out of memory in growth of sorted grid\n",
                          [&] { buildSortedGrid(grid, xyz, grid.cellSize); });
    }
    rebuildTree(ctx);

    PairClasses& pairs = ctx.pairs;
    const PairList oldTouch = std::move(pairs.touchPairs);
    const PairList oldNear = std::move(pairs.nearPairs);
    initPairList(pairs.touchPairs, ctx.nAtoms, oldTouch.pairCount() + ctx.nAtoms);
    initPairList(pairs.nearPairs, ctx.nAtoms, oldNear.pairCount() + ctx.nAtoms);
    updateGridPairs(ctx, xyz);

    const bool touchChanged = pairs.touchPairs.pairKeys != oldTouch.pairKeys;
    return {.any = touchChanged || pairs.nearPairs.pairKeys != oldNear.pairKeys, .touchBoundary = touchChanged};
}

}  // namespace qlmin
