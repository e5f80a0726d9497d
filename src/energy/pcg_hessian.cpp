#include "energy/pcg_hessian.h"

#include <algorithm>
#include <utility>

#include "support/messages.h"

namespace qlmin {
namespace {

// Before a variable map exists every atom is its own entry.
int entryCount(const FFContext& ctx) {
    return ctx.variables.crdMap.empty() ? ctx.nAtoms : ctx.variables.nVariableAtoms;
}
int atomOfEntry(const VariableMap& map, int entry) { return map.crdMap.empty() ? entry : map.crdMap[entry].atom; }
int entryOfAtom(const VariableMap& map, int atom) { return map.crdMap.empty() ? atom : map.coordClasses[atom].index; }

bool entersPreconditioner(const SparseHessian& hessian, int place) {
    return place >= 0 && static_cast<int>(hessian.hessPairClass[place]) <= hessian.pcgLevel;
}

void appendPartners(CountedVector<int>& columns, int entry, const FFContext& ctx) {
    const SparseHessian& hessian = ctx.hessian;
    const int atom = atomOfEntry(ctx.variables, entry);
    for (int place = hessian.hessRowStart[atom] + 1; place < hessian.hessRowStart[atom + 1]; ++place) {
        const int partner = entryOfAtom(ctx.variables, hessian.hessColumns[place]);
        if (partner < entryCount(ctx) && entersPreconditioner(hessian, place)) columns.push_back(partner);
    }
}

/// Under a point group two unique atoms are also coupled through each other's images.
void appendOrbitPartners(CountedVector<int>& columns, int entry, const FFContext& ctx) {
    const VariableMap& map = ctx.variables;
    const int atom = map.crdMap[entry].atom;
    const auto couples = [&](int other) {
        return entersPreconditioner(ctx.hessian, ctx.hessian.findBlock(std::min(atom, other), std::max(atom, other)));
    };
    for (int partner = entry + 1; partner < map.nVariableAtoms; ++partner) {
        bool coupled = couples(map.crdMap[partner].atom);
        forEachImage(map, partner, [&](int image, const Mat3& /*op*/) { coupled = coupled || couples(image); });
        if (coupled) columns.push_back(partner);
    }
}

void printPattern(const PcgHessian& matrix, int nVariables) {
    mmPrintf("\n Dumping PCG hessian pattern \n");
    mmPrintf(" N_=%d ni3=%d\n", 3 * matrix.nRows(), nVariables);
    mmPrintf(" IA:");
    std::size_t position = 1;
    forEachPcgElement(matrix, [&](int row, int column, double /*value*/) {
        if (column == row) mmPrintf("%3zu %s", position, (row + 1) % 17 == 0 ? "\n ..." : "");
        ++position;
    });
    mmPrintf("%3zu %s\n", position, (3 * matrix.nRows() + 1) % 17 == 0 ? "\n ..." : "");
    mmPrintf(" JA:");
    forEachPcgElement(matrix, [](int row, int column, double /*value*/) {
        if (column == row && row > 0) mmPrintf("\n     %3d: ", row + 1);
        mmPrintf("%3d ", column + 1);
    });
    mmPrintf("\n");
}

/// A pair whose coupling the preconditioner leaves out keeps its share of both atoms' own blocks, and away from a
/// minimum most of those shares curve downwards: together they would make the matrix indefinite. So such a pair keeps
/// only the positive part of its share, which for a pair term is minus the coupling block B; the correction that turns
/// -B into (-B)₊ is B₊. The many small shares of the near and mid pairs stay whole: clipping them measured no better.
void correctLeftOutShares(PcgHessian& matrix, const SparseHessian& hessian) {
    std::ranges::fill(matrix.shareCorrections, Mat3{});
    // From the 1-4 level on, the pattern leaves out only near and mid pairs.
    if (hessian.pcgLevel >= static_cast<int>(HessPairClass::OneFour)) return;
    for (int a = 0; a < static_cast<int>(matrix.shareCorrections.size()); ++a) {
        for (int place = hessian.hessRowStart[a] + 1; place < hessian.hessRowStart[a + 1]; ++place) {
            const HessPairClass pairClass = hessian.hessPairClass[place];
            if (pairClass >= HessPairClass::Near || static_cast<int>(pairClass) <= hessian.pcgLevel) continue;
            const Mat3& coupling = hessian.hessValues[place];
            const Mat3 correction = positivePart(0.5 * (coupling + transposed(coupling)));
            matrix.shareCorrections[a] += correction;
            matrix.shareCorrections[hessian.hessColumns[place]] += correction;
        }
    }
}

/// ∂²E/∂x_a ∂x_b, with the corrections of the preconditioner when given.
Mat3 cartesianBlock(const SparseHessian& hessian, int a, int b, std::span<const Mat3> corrections = {}) {
    if (a == b)
        return corrections.empty() ? hessian.totalDiagonalBlock(a) : hessian.totalDiagonalBlock(a) + corrections[a];
    const int place = hessian.findBlock(std::min(a, b), std::max(a, b));
    if (place < 0) return {};
    return a < b ? hessian.hessValues[place] : transposed(hessian.hessValues[place]);
}

/// The block of two variable entries. Under a point group the images of `column` move with it, and every atom of the
/// orbit of `row` feels the same; a direction that a site forbids is left on its own, with a stiffness of the usual
/// size.
Mat3 reducedBlock(const FFContext& ctx, int row, int column, double lastLargestDiagonal,
                  std::span<const Mat3> corrections = {}) {
    const VariableMap& map = ctx.variables;
    const int atom = atomOfEntry(map, row);
    Mat3 block = cartesianBlock(ctx.hessian, atom, atomOfEntry(map, column), corrections);
    if (!map.symmetryUsed) return block;

    forEachImage(map, column, [&](int image, const Mat3& op) {
        block += cartesianBlock(ctx.hessian, atom, image, corrections) * op;
    });
    const Mat3& allowed = map.siteProjectors[row];
    block = allowed * block * map.siteProjectors[column];
    if (row == column) {
        const double stiffness = 0.25 * (lastLargestDiagonal < 1e-37 ? 100 : lastLargestDiagonal);
        block += stiffness * (scaledIdentity(1) - allowed);
    }
    return map.symWeights[row] * block;
}

double largestDiagonal(const FFContext& ctx) {
    double largest = 0;
    for (int entry = 0; entry < entryCount(ctx); ++entry) {
        const Mat3 block = ctx.hessian.totalDiagonalBlock(atomOfEntry(ctx.variables, entry));
        largest = std::max({largest, block.x.x, block.y.y, block.z.z});
    }
    return largest;
}

/// Without symmetry a row lists its partners in the order of the sparse Hessian's row, so one walk serves both.
void copyRow(PcgHessian& matrix, int row, const FFContext& ctx) {
    const SparseHessian& hessian = ctx.hessian;
    const int atom = atomOfEntry(ctx.variables, row);
    matrix.blocks[matrix.rowStart[row]] = hessian.totalDiagonalBlock(atom) + matrix.shareCorrections[atom];

    int source = hessian.hessRowStart[atom] + 1;
    const int sourceEnd = hessian.hessRowStart[atom + 1];
    for (int place = matrix.rowStart[row] + 1; place < matrix.rowStart[row + 1]; ++place) {
        const int partner = atomOfEntry(ctx.variables, matrix.columns[place]);
        while (source < sourceEnd && hessian.hessColumns[source] < partner) ++source;
        const bool present = source < sourceEnd && hessian.hessColumns[source] == partner;
        matrix.blocks[place] = present ? hessian.hessValues[source] : Mat3{};
    }
}

}  // namespace

void buildPcgPattern(PcgHessian& matrix, const FFContext& ctx) {
    CountedVector<int> rowStart;
    explainAllocation("WARNING: out of memory in PCG-minimizer (1.1)\n", [&] { rowStart.resize(entryCount(ctx) + 1); });
    CountedVector<int> columns;
    columns.reserve(ctx.nAtoms + ctx.hessian.nHessValuesUsed / 9);
    for (int entry = 0; entry < entryCount(ctx); ++entry) {
        columns.push_back(entry);
        (ctx.variables.symmetryUsed ? appendOrbitPartners : appendPartners)(columns, entry, ctx);
        rowStart[entry + 1] = static_cast<int>(columns.size());
    }
    matrix.blocks.resize(columns.size());
    matrix.shareCorrections.resize(ctx.nAtoms);
    matrix.rowStart = std::move(rowStart);
    matrix.columns = std::move(columns);
    if (ctx.printLevel >= 6) printPattern(matrix, ctx.variables.nVariables());
}

void fillPcgValues(PcgHessian& matrix, const FFContext& ctx) {
    // A pattern left by an earlier stage may belong to another choice of variables.
    if (matrix.nRows() != entryCount(ctx)) return;
    correctLeftOutShares(matrix, ctx.hessian);
    for (int row = 0; row < matrix.nRows(); ++row) {
        if (!ctx.variables.symmetryUsed) {
            copyRow(matrix, row, ctx);
            continue;
        }
        for (int place = matrix.rowStart[row]; place < matrix.rowStart[row + 1]; ++place) {
            matrix.blocks[place] =
                reducedBlock(ctx, row, matrix.columns[place], matrix.pcgDiagShift, matrix.shareCorrections);
        }
    }
    matrix.pcgDiagShift = largestDiagonal(ctx);
}

void fillPcgValues(const int32_t* IA, const int32_t* JA, double* values, FFContext& ctx) {
    for (int row = 0; row < 3 * entryCount(ctx); ++row) {
        for (int k = IA[row] - 1; k < IA[row + 1] - 1; ++k) {
            const int column = JA[k] - 1;
            values[k] = reducedBlock(ctx, row / 3, column / 3, ctx.pcg.pcgDiagShift)[row % 3][column % 3];
        }
    }
    ctx.pcg.pcgDiagShift = largestDiagonal(ctx);
}

}  // namespace qlmin
