// The sparse Hessian as the highest print levels show it.
#include <algorithm>

#include "context/reports.h"
#include "energy/hessian_pattern.h"

namespace qlmin {
namespace {

// Takes each row from its second entry on, because the first is the atom's own diagonal block. The
// line breaks after every seventh pair, counted across rows, so a line can mix pairs of several
// atoms.
void printPatternPairs(const FFContext& ctx, const SparseHessian& hessian) {
    constexpr int pairsPerLine = 7;
    mmPrintf("\nDumping list of atom pairs in sparse hessian \n");
    int printed = 0;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        for (int place = hessian.hessRowStart[atom] + 1; place < hessian.hessRowStart[atom + 1]; ++place) {
            mmPrintf("<%5s,", ctx.label(atom));
            mmPrintf("%5s> ", ctx.label(hessian.hessColumns[place]));
            if (++printed % pairsPerLine == 0) mmPrintf("\n");
        }
    }
    mmPrintf("\n");
}

// `value` is called with 0 to count - 1 and must return an int, since its result goes straight to
// `%3d`.
template <class Value>
void printIntegers(const char* title, int count, Value value) {
    mmPutText(title);
    for (int k = 0; k < count; ++k) mmPrintf("%3d ", value(k));
    mmPrintf("\n");
}

void printDiagonalBlocks(const FFContext& ctx) {
    mmPrintf("Mid/Far Block Diagonals of Hessian\n");
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        // Both blocks are symmetric, so only the upper triangles are printed, with dots in place
        // of the mirrored elements.
        const Mat3& nb = ctx.hessian.nbDiagBlocks[atom];
        const Mat3& far = ctx.hessian.farDiagBlocks[atom];
        mmPrintf(" %3d : %10.6f %10.6f %10.6f    %10.6f %10.6f %10.6f\n", atom + 1, nb.x.x, nb.x.y, nb.x.z, far.x.x,
                 far.x.y, far.x.z);
        mmPrintf(" %3s : %10s %10.6f %10.6f    %10s %10.6f %10.6f\n", "", "...", nb.y.y, nb.y.z, "...", far.y.y,
                 far.y.z);
        mmPrintf(" %3s : %10s %10s %10.6f    %10s %10s %10.6f\n", "", "...", "...", nb.z.z, "...", "...", far.z.z);
    }
}

void printPreconditioner(const FFContext& ctx) {
    const int unique = ctx.variables.uniqueAtomCount;
    // The unique count applies only when it lies strictly between 0 and `nAtoms`; otherwise all
    // atoms count. With 100 atoms, 40 unique and 2 ligand points, 38 remain, and rows from 114 on
    // are skipped.
    const int atoms = (unique > 0 && unique < ctx.nAtoms ? unique : ctx.nAtoms) - std::ssize(ctx.terms.ligandPoints);
    mmPrintf("PCG hessian map\n");
    int k = 0;
    forEachPcgElement(ctx.pcg, [&](int row, int column, double value) {
        // Only the row is tested, and before `k` advances, so the printed elements are numbered
        // without gaps. Row 7 shows as 3(1): atom 3 counted from one, component 1 counted from
        // zero.
        if (row >= 3 * atoms) return;
        mmPrintf("%5d > %3d(%d) : [%3d(%d)] %10g \n", k++, row / 3 + 1, row % 3, column / 3 + 1, column % 3, value);
    });
}

}  // namespace

void printHessianPattern(const FFContext& ctx) {
    const SparseHessian hessian = withoutTiles(ctx);
    const auto& start = hessian.hessRowStart;
    const auto& columns = hessian.hessColumns;
    const int n = ctx.nAtoms;
    printPatternPairs(ctx, hessian);
    mmPrintf("Dumping sparsity pattern for the sparse hessian\n");
    // The extra last value is the total number of entries, diagonals included.
    printIntegers("ia:", n + 1, [&](int atom) { return start[atom]; });
    printIntegers(" w:", n, [&](int atom) { return start[atom + 1] - start[atom] - 1; });
    printIntegers("ja:", start[n], [&](int place) { return columns[place]; });
    // The distinct values before each row: 6 per atom and 9 per pair.
    printIntegers("aA:", n, [&](int atom) { return 9 * start[atom] - 3 * atom; });
    // The same columns again, row by row, but counted from one where `ja:` counts from zero.
    for (int atom = 0; atom < n; ++atom) {
        mmPrintf("ja(%3d): ", atom + 1);
        printIntegers("", start[atom + 1] - start[atom], [&](int k) { return columns[start[atom] + k] + 1; });
    }
}

void printHessianBlocks(const FFContext& ctx) {
    // A negative pair count prints nothing at all; zero still prints the diagonal.
    if (ctx.hessian.nHessPairs < 0) return;
    printBlockMatrix(withoutTiles(ctx));
    if (ctx.printLevel >= 4) printDiagonalBlocks(ctx);
    if (ctx.pcg.nRows() > 0) printPreconditioner(ctx);
}

}  // namespace qlmin
