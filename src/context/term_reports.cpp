// Counts and listings of terms, pairs and Hessian blocks.
#include <algorithm>
#include <iterator>

#include "context/reports.h"
#include "support/messages.h"
#include "support/number_format.h"

namespace qlmin {
namespace {

/// Prints the blocks from `first` up to `last` of one atom's row; of its own block only the upper triangle.
void printBlockChunk(const SparseHessian& hessian, int atom, int first, int last) {
    constexpr int width = 12;
    // A row opens with the atom's own block, so this place identifies both the row's first chunk
    // and its diagonal block.
    const int own = hessian.hessRowStart[atom];
    mmPrintf("%-8s", first == own ? "====" : " ");
    for (int block = first; block < last; ++block) {
        // Label and padding take 39 characters, three value columns of 13, which keeps the
        // column's atom number above its block.
        mmPrintf("     %-7d %*s %*s ", hessian.hessColumns[block] + 1, width, "", width, "");
    }
    mmPrintf("\n");
    for (int row = 0; row < 3; ++row) {
        mmPrintf("%4d %c: ", atom + 1, 'x' + row);
        for (int block = first; block < last; ++block) {
            for (int column = 0; column < 3; ++column) {
                // The own block is symmetric, so dots replace its lower triangle; a block between
                // two atoms need not be, and is printed whole.
                if (block == own && column < row) {
                    mmPrintf("%-*s ", width, "   .....");
                } else {
                    // These are the stored values: for the own block, what `nbDiagBlocks`,
                    // `farDiagBlocks` and the tiles add is not included, unlike in `forEachBlock`.
                    mmPrintf(" %s", fmtNum(4, hessian.hessValues[block][row][column]));
                }
            }
        }
        mmPrintf("\n");
    }
}

}  // namespace

void printTermCounts(const FFContext& ctx) {
    if (ctx.printLevel < 2) return;
    const auto line = [](const char* title, long count) { mmPrintf(" %-20s: %15ld\n", title, count); };
    const ValenceTerms& terms = ctx.terms;
    const PairClasses& pairs = ctx.pairs;
    // Distance constraints share `bondAtoms` but lie behind the force-field bonds, so they are not
    // counted here.
    line("Bond Stretch", terms.nForceFieldBonds() - (ctx.unconstrained ? ctx.unconstrained->rigidBondsZeroed : 0));
    line("Torsions", std::ssize(terms.torsionAtoms));
    line("Bend-Stretch", std::ssize(terms.mmffAngleAtoms));
    line("Linear Angles", std::ssize(terms.linearAngleAtoms));
    line("Out-Of-Plane", std::ssize(terms.oopAtoms));
    line("1-4 Pairs", pairs.pairs14.pairCount());  // those within rigid groups have left the list
    if (ctx.printLevel >= 4) {
        line("Touching Pairs", pairs.touchPairs.pairCount());
        line("Near Pairs", pairs.nearPairs.pairCount());
        line("Mid Pairs", pairs.midPairs.pairCount());
        line("Far Pairs", pairs.nFarPairs());
    } else {
        line("Non-Bonded Pairs", pairs.nNonbondedPairs);
    }
}

void printBlockMatrix(const SparseHessian& hessian) {
    constexpr int blocksPerChunk = 3;
    for (int atom = 0; atom + 1 < std::ssize(hessian.hessRowStart); ++atom) {
        const int end = hessian.hessRowStart[atom + 1];
        // A row of 7 blocks comes out as chunks of 3, 3 and 1; `std::min` keeps the last from
        // running into the next atom's row.
        for (int first = hessian.hessRowStart[atom]; first < end; first += blocksPerChunk) {
            printBlockChunk(hessian, atom, first, std::min(first + blocksPerChunk, end));
        }
    }
}

void printPairLabels(const FFContext& ctx, const PairList& list) {
    int count = 0;
    forEachPair(list, [&](int low, int high) {
        // `count` is raised before it is printed, so numbering starts at 1 and lines break after
        // pairs 3, 6, 9 and so on.
        mmPrintf("%5d: %5s - %5s     ", ++count, ctx.label(low), ctx.label(high));
        if (count % 3 == 0) mmPrintf("\n");
    });
}

}  // namespace qlmin
