#include "energy/hessian_product.h"

#include <algorithm>

#include "energy/crd_map.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

/// Replaces `work.cartesian` by its product with the Hessian. A block and its transpose are applied together, a block
/// row to a vector. The spare lane reads beyond the row, which is safe because the last atom's own block ends the
/// array.
QLMIN_VECTORISED void multiply(const SparseHessian& hessian, ProductWork& work) {
    const std::size_t nAtoms = work.cartesian.size();
    double* moves = work.moves.data();
    double* sums = work.sums.data();
    for (std::size_t atom = 0; atom < nAtoms; ++atom) {
        const Vec3 move = work.cartesian[atom];
        *lanesAt(moves + nLanes * atom) = Lanes{move.x, move.y, move.z};
        *lanesAt(sums + nLanes * atom) = Lanes{};
    }

    const int* columns = hessian.hessColumns.data();
    const Mat3* blocks = hessian.hessValues.data();
    for (std::size_t atom = 0; atom < nAtoms; ++atom) {
        const Vec3 own = work.cartesian[atom];
        Lanes x{}, y{}, z{};
        const int end = hessian.hessRowStart[atom + 1];
        for (int place = hessian.hessRowStart[atom] + 1; place < end; ++place) {
            const std::size_t partner = nLanes * columns[place];
            const Lanes rowX = *lanesAt(&blocks[place].x.x);
            const Lanes rowY = *lanesAt(&blocks[place].y.x);
            const Lanes rowZ = *lanesAt(&blocks[place].z.x);
            Lanes& sum = *lanesAt(sums + partner);
            sum = sum + own.x * rowX + own.y * rowY + own.z * rowZ;
            const Lanes move = *lanesAt(moves + partner);
            x += rowX * move;
            y += rowY * move;
            z += rowZ * move;
        }
        const double* fromLower = sums + nLanes * atom;
        const Vec3 fromHigher{x[0] + x[1] + x[2], y[0] + y[1] + y[2], z[0] + z[1] + z[2]};
        work.cartesian[atom] = Vec3{fromLower[0], fromLower[1], fromLower[2]} + fromHigher +
                               hessian.totalDiagonalBlock(static_cast<int>(atom)) * own;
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
