#include "energy/hessian_product.h"

#include <algorithm>

#include "energy/crd_map.h"
#include "energy/periodic_box.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

/// Replaces `work.cartesian` by its product with the blocks. A block and its transpose are applied together, a block
/// row to a vector. The spare lane reads beyond the row, which is safe because the last atom's own block ends the
/// array.
QLMIN_VECTORISED void multiplyBlocks(const SparseHessian& hessian, ProductWork& work) {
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
                               hessian.untiledDiagonalBlock(static_cast<int>(atom)) * own;
    }
}

/// Adds the higher atoms' share to `work.groupedSums`, and the lower ones' to `work.cartesian`. A pair's block acts on
/// the difference of its atoms' moves, which covers its part of both diagonal blocks as well. In a periodic box the
/// separation is that of the nearest images, as where the pair was evaluated.
template <bool periodic>
void multiplyTiles(const PairTiles& tiles, const GroupedVectors& positions, const PeriodicBox& box, ProductWork& work) {
    const Lanes* tile = lanesAt(tiles.values.data());
    const Lanes* const points = positions.lanes();
    const Lanes* const moves = work.groupedMoves.lanes();
    Lanes* const sums = work.groupedSums.lanes();
    for (std::size_t atom = 0; atom + 1 < tiles.rowStart.size(); ++atom) {
        const Vec3 point = positions[atom];
        const Vec3 move = work.groupedMoves[atom];
        Lanes x{}, y{}, z{};
        for (const std::size_t group : tiles.groupsOf(atom)) {
            const std::size_t k = 3 * group;
            const Lanes stiffness = *tile++;
            const Lanes pull = *tile++;
            Lanes dx = point.x - points[k], dy = point.y - points[k + 1], dz = point.z - points[k + 2];
            if constexpr (periodic) box.takeNearestImages(dx, dy, dz);
            const Lanes ux = move.x - moves[k], uy = move.y - moves[k + 1], uz = move.z - moves[k + 2];
            const Lanes along = stiffness * (dx * ux + dy * uy + dz * uz);
            const Lanes fx = pull * ux + along * dx, fy = pull * uy + along * dy, fz = pull * uz + along * dz;
            x += fx, y += fy, z += fz;
            sums[k] -= fx, sums[k + 1] -= fy, sums[k + 2] -= fz;
        }
        work.cartesian[atom] += {sumOf(x), sumOf(y), sumOf(z)};
    }
}

QLMIN_VECTORISED void multiplyTiles(const PairTiles& tiles, const GroupedVectors& positions, const PeriodicBox& box,
                                    ProductWork& work) {
    return box.repeats() ? multiplyTiles<true>(tiles, positions, box, work)
                         : multiplyTiles<false>(tiles, positions, box, work);
}

/// The rigid motion of each group that fits its members' moves best, by least squares: the mean move, and the turn
/// that the moves' angular momentum about the centroid asks for. Group g's 6 values go to `work.width` · g on, of
/// `length` in all.
void fitRigidMotions(const AtomGroups& groups, std::span<const Vec3> cartesian, RigidWork& work, std::size_t length) {
    const int nAtoms = static_cast<int>(cartesian.size());
    work.moves.assign(groups.nGroups, {});
    for (int atom = 0; atom < nAtoms; ++atom) {
        RigidMove& move = work.moves[groups.groupOf(atom)];
        move.shift += cartesian[atom];
        move.turn += vecCross(groups.offsets[atom], cartesian[atom]);
    }
    work.rigidMoves.assign(length, 0.0F);
    for (int group = 0; group < groups.nGroups; ++group) {
        const RigidMove& move = work.moves[group];
        const Vec3 shift = (1.0 / groups.membersOf(group, nAtoms)) * move.shift;
        const Vec3 turn = groups.inverseInertia[group] * move.turn;
        float* const values = work.rigidMoves.data() + static_cast<std::size_t>(work.width) * group;
        for (int k = 0; k < 3; ++k) {
            values[k] = static_cast<float>(shift[k]);
            values[k + 3] = static_cast<float>(turn[k]);
        }
    }
}

void fitRigidMotions(const FarGroupCouplings& groups, ProductWork& work) {
    fitRigidMotions(groups.fine, work.cartesian, work.fine,
                    static_cast<std::size_t>(work.fine.width) * groups.fine.nGroups);
    fitRigidMotions(groups.coarse, work.cartesian, work.coarse, groups.stride);
}

/// The pairs of fine groups within reach: each block acts on the higher group's motion, and its transpose on the
/// lower one's.
QLMIN_VECTORISED void multiplyFineCouplings(const FarGroupCouplings& groups, RigidWork& work) {
    constexpr int width = FineCouplingBlock::width;
    const float* const moves = work.rigidMoves.data();
    work.rigidPulls.assign(work.rigidMoves.size(), 0.0F);
    float* const pulls = work.rigidPulls.data();
    for (int a = 0; a < groups.fine.nGroups; ++a) {
        const float* const own = moves + width * a;
        float across[6][width] = {};
        for (int place = groups.fineRowStart[a]; place < groups.fineRowStart[a + 1]; ++place) {
            const int b = groups.fineColumns[place];
            const auto& rows = groups.fineBlocks[place].rows;
            const float* const theirs = moves + width * b;
            for (int row = 0; row < 6; ++row) {
#pragma omp simd
                for (int k = 0; k < width; ++k) across[row][k] += rows[row][k] * theirs[k];
            }
            if (b == a) continue;
            float* const back = pulls + width * b;
            for (int row = 0; row < 6; ++row) {
#pragma omp simd
                for (int k = 0; k < width; ++k) back[k] += own[row] * rows[row][k];
            }
        }
        for (int row = 0; row < 6; ++row) {
            float sum = 0;
            for (const float value : across[row]) sum += value;
            pulls[width * a + row] += sum;
        }
    }
}

QLMIN_VECTORISED void multiplyCoarseCouplings(const FarGroupCouplings& groups, RigidWork& work) {
    const float* const moves = work.rigidMoves.data();
    work.rigidPulls.resize(6L * groups.coarse.nGroups);
    for (int row = 0; row < 6 * groups.coarse.nGroups; ++row) {
        const float* const values = groups.coarseMatrix.data() + static_cast<std::size_t>(row) * groups.stride;
        float sum = 0;
#pragma omp simd reduction(+ : sum)
        for (int k = 0; k < groups.stride; ++k) sum += values[k] * moves[k];
        work.rigidPulls[row] = sum;
    }
}

/// The force and torque on each group, shared out as the transpose of the fit: the force evenly, and the torque as the
/// turn that it would drive.
void shareOut(const AtomGroups& groups, RigidWork& work, std::span<Vec3> cartesian) {
    const int nAtoms = static_cast<int>(cartesian.size());
    work.pulls.resize(groups.nGroups);
    for (int group = 0; group < groups.nGroups; ++group) {
        const float* const values = work.rigidPulls.data() + static_cast<std::size_t>(work.width) * group;
        const Vec3 force{values[0], values[1], values[2]}, torque{values[3], values[4], values[5]};
        work.pulls[group] = {(1.0 / groups.membersOf(group, nAtoms)) * force, groups.inverseInertia[group] * torque};
    }
    for (int atom = 0; atom < nAtoms; ++atom) {
        const RigidMove& pull = work.pulls[groups.groupOf(atom)];
        cartesian[atom] -= pull.shift + vecCross(pull.turn, groups.offsets[atom]);
    }
}

void addFarCouplings(const FarGroupCouplings& groups, ProductWork& work) {
    multiplyFineCouplings(groups, work.fine);
    multiplyCoarseCouplings(groups, work.coarse);
    shareOut(groups.fine, work.fine, work.cartesian);
    shareOut(groups.coarse, work.coarse, work.cartesian);
}

/// The pairs: blocks, and tiles.
void multiplyPairs(const SparseHessian& hessian, const PeriodicBox& box, ProductWork& work) {
    const TiledPairs& tiled = hessian.tiled;
    if (tiled.empty()) return multiplyBlocks(hessian, work);

    work.groupedMoves.assign(work.cartesian);
    work.groupedSums.clear();
    multiplyBlocks(hessian, work);
    multiplyTiles(tiled.pairs, tiled.positions, box, work);
    for (std::size_t atom = 0; atom < work.cartesian.size(); ++atom) work.cartesian[atom] += work.groupedSums[atom];
}

/// Replaces `work.cartesian` by its product with the Hessian.
void multiply(const SparseHessian& hessian, const PeriodicBox& box, ProductWork& work) {
    const FarGroupCouplings& groups = hessian.farGroups;
    if (!groups.empty()) fitRigidMotions(groups, work);
    multiplyPairs(hessian, box, work);
    if (!groups.empty()) addFarCouplings(groups, work);
}

}  // namespace

void calcHD(const FFContext& ctx, std::span<const Vec3> direction, std::span<Vec3> product, ProductWork& work) {
    std::ranges::fill(work.cartesian, Vec3{});
    updateDependentAtoms(ctx, direction, work.cartesian);
    multiply(ctx.hessian, PeriodicBox(ctx), work);
    reduceToVariables(ctx, work.cartesian, product);
}

}  // namespace qlmin
