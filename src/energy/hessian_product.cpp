#include "energy/hessian_product.h"

#include <algorithm>
#include <cstring>

#include "energy/crd_map.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

using Lanes = double __attribute__((vector_size(sizeof(ProductWork::Padded))));

/// The fourth lane takes whatever follows in memory.
void load(Lanes& lanes, const Vec3& source) { std::memcpy(&lanes, &source, sizeof lanes); }

/// Replaces `work.cartesian` by its product with the Hessian. A block and its transpose are applied together, a block
/// row to a register. Reading beyond a block is safe because the last atom's own block ends the array.
QLMIN_VECTORISED void multiply(const SparseHessian& hessian, ProductWork& work) {
    const int nAtoms = static_cast<int>(work.cartesian.size());
    for (int atom = 0; atom < nAtoms; ++atom) {
        work.moves[atom].vector = work.cartesian[atom];
        work.sums[atom] = {};
    }
    const int* columns = hessian.hessColumns.data();
    const Mat3* blocks = hessian.hessValues.data();
    const ProductWork::Padded* moves = work.moves.data();
    ProductWork::Padded* sums = work.sums.data();

    for (int atom = 0; atom < nAtoms; ++atom) {
        const Vec3 own = moves[atom].vector;
        Lanes x{}, y{}, z{};
        const int end = hessian.hessRowStart[atom + 1];
        for (int place = hessian.hessRowStart[atom] + 1; place < end; ++place) {
            const int partner = columns[place];
            Lanes rowX, rowY, rowZ, move, sum;
            load(rowX, blocks[place].x);
            load(rowY, blocks[place].y);
            load(rowZ, blocks[place].z);
            load(move, moves[partner].vector);
            load(sum, sums[partner].vector);
            x += rowX * move;
            y += rowY * move;
            z += rowZ * move;
            sum = sum + own.x * rowX + own.y * rowY + own.z * rowZ;
            std::memcpy(static_cast<void*>(&sums[partner]), &sum, sizeof sum);
        }
        const Vec3 fromHigher{x[0] + x[1] + x[2], y[0] + y[1] + y[2], z[0] + z[1] + z[2]};
        work.cartesian[atom] = sums[atom].vector + fromHigher + hessian.totalDiagonalBlock(atom) * own;
    }
}

}  // namespace

void calcHD(const FFContext& ctx, std::span<const Vec3> direction, std::span<Vec3> product, ProductWork& work) {
    std::ranges::fill(work.cartesian, Vec3{});
    updateDependentAtoms(ctx, direction, work.cartesian);
    multiply(ctx.hessian, work);
    reduceToVariables(ctx, work.cartesian, product);
}

}  // namespace qlmin
