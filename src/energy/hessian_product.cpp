#include "energy/hessian_product.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "energy/crd_map.h"
#include "energy/periodic_box.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

/// How far ahead of their use the streams of blocks and tiles are fetched: about 1 and 4 kB.
constexpr int blocksAhead = 16;
constexpr std::ptrdiff_t tilesAhead = 64;
constexpr auto lanesPerTile = static_cast<std::ptrdiff_t>(PairTiles::valuesPerTile / nLanes);

/// Replaces `work.cartesian` by its product with the blocks. A block and its transpose are applied together, a block
/// row to a vector. The spare lane reads beyond the row, which is safe because the last atom's own block ends the
/// array. Far rows bring their own share of the diagonal blocks.
template <bool farRows>
void multiplyBlocks(const SparseHessian& hessian, ProductWork& work) {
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
    const int lastPlace = hessian.hessRowStart[nAtoms] - 1;
    for (std::size_t atom = 0; atom < nAtoms; ++atom) {
        const Vec3 own = work.cartesian[atom];
        Lanes x{}, y{}, z{};
        const int end = hessian.hessRowStart[atom + 1];
        for (int place = hessian.hessRowStart[atom] + 1; place < end; ++place) {
            const std::size_t partner = nLanes * columns[place];
            const Lanes rowX = *lanesAt(&blocks[place].x.x);
            const Lanes rowY = *lanesAt(&blocks[place].y.x);
            const Lanes rowZ = *lanesAt(&blocks[place].z.x);
            prefetch(&blocks[std::min(place + blocksAhead, lastPlace)]);
            Lanes& sum = *lanesAt(sums + partner);
            sum = sum + own.x * rowX + own.y * rowY + own.z * rowZ;
            const Lanes move = *lanesAt(moves + partner);
            x += rowX * move;
            y += rowY * move;
            z += rowZ * move;
        }
        const double* fromLower = sums + nLanes * atom;
        const Vec3 fromHigher{x[0] + x[1] + x[2], y[0] + y[1] + y[2], z[0] + z[1] + z[2]};
        const auto i = static_cast<int>(atom);
        const Mat3 diagonal = farRows ? hessian.listedDiagonalBlock(i) : hessian.untiledDiagonalBlock(i);
        work.cartesian[atom] = Vec3{fromLower[0], fromLower[1], fromLower[2]} + fromHigher + diagonal * own;
    }
}

QLMIN_VECTORISED void multiplyBlocks(const SparseHessian& hessian, ProductWork& work) {
    return hessian.farRows.empty() ? multiplyBlocks<false>(hessian, work) : multiplyBlocks<true>(hessian, work);
}

/// Adds the higher atoms' share to `work.groupedSums`, and the lower ones' to `work.cartesian`. A pair's block acts on
/// the difference of its atoms' moves, which covers its part of both diagonal blocks as well. In a periodic box the
/// separation is that of the nearest images, as where the pair was evaluated.
template <bool periodic>
void multiplyTiles(const PairTiles& tiles, const GroupedVectors& positions, const PeriodicBox& box, ProductWork& work) {
    const Lanes* tile = lanesAt(tiles.values.data());
    const Lanes* const lastTile = tile + lanesPerTile * (std::ssize(tiles.groups) - 1);  // there are tiles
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
            prefetch(tile + std::min(lanesPerTile * tilesAhead, lastTile - tile));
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

/// The moves of the charged atoms, one column per axis, and their sums cleared.
void gatherFarMoves(const FarPairRows& rows, std::span<const Vec3> cartesian, FarRowWork& work) {
    const auto padded = static_cast<std::size_t>(rows.paddedCount());
    std::fill_n(work.moves.begin(), 3 * padded, 0.0F);
    std::fill_n(work.sums.begin(), 3 * padded, 0.0F);
    float* const x = work.moves.data();
    for (std::size_t a = 0; a < rows.atoms.size(); ++a) {
        const Vec3 move = cartesian[rows.atoms[a]];
        x[a] = static_cast<float>(move.x), x[a + padded] = static_cast<float>(move.y);
        x[a + 2 * padded] = static_cast<float>(move.z);
    }
}

/// Adds the far rows' share. As in the tiles, a pair's block acts on the difference of its atoms' moves, which covers
/// its part of both diagonal blocks as well. Single precision holds a far pair's block to about a part in ten million,
/// where the rigid couplings of groups missed a few per cent of the far pairs' curvature.
template <bool periodic>
void multiplyFarRows(const FarPairRows& rows, SingleBox box, FarRowWork& work, std::span<Vec3> cartesian) {
    const auto nRows = static_cast<int>(rows.atoms.size());
    const auto padded = static_cast<std::size_t>(rows.paddedCount());
    const float *const mx = work.moves.data(), *const my = mx + padded, *const mz = my + padded;
    float *const sx = work.sums.data(), *const sy = sx + padded, *const sz = sy + padded;
    const float *const px = rows.x.data(), *const py = rows.y.data(), *const pz = rows.z.data();
    for (int a = 0; a < nRows; ++a) {
        const int first = FarPairRows::firstColumn(a);
        const float* const stiffness = rows.stiffness.data() + rows.rowStart[a];
        const float* const pull = rows.pull.data() + rows.rowStart[a];
        const float x = px[a], y = py[a], z = pz[a], ux = mx[a], uy = my[a], uz = mz[a];
        float fx = 0, fy = 0, fz = 0;
#pragma omp simd reduction(+ : fx, fy, fz)
        for (int b = first; b < static_cast<int>(padded); ++b) {
            float dx = x - px[b], dy = y - py[b], dz = z - pz[b];
            if constexpr (periodic) box.takeNearestImage(dx, dy, dz);
            const float vx = ux - mx[b], vy = uy - my[b], vz = uz - mz[b];
            const float along = stiffness[b - first] * (dx * vx + dy * vy + dz * vz);
            const float p = pull[b - first];
            const float gx = p * vx + along * dx, gy = p * vy + along * dy, gz = p * vz + along * dz;
            fx += gx, fy += gy, fz += gz;
            sx[b] -= gx, sy[b] -= gy, sz[b] -= gz;
        }
        sx[a] += fx, sy[a] += fy, sz[a] += fz;
    }
    for (int a = 0; a < nRows; ++a) cartesian[rows.atoms[a]] += Vec3{sx[a], sy[a], sz[a]};
}

QLMIN_VECTORISED void multiplyFarRows(const FarPairRows& rows, const PeriodicBox& box, ProductWork& work) {
    return box.repeats() ? multiplyFarRows<true>(rows, box.inSinglePrecision(), work.farRows, work.cartesian)
                         : multiplyFarRows<false>(rows, box.inSinglePrecision(), work.farRows, work.cartesian);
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
    const FarPairRows& rows = hessian.farRows;
    if (!groups.empty()) fitRigidMotions(groups, work);
    if (!rows.empty()) gatherFarMoves(rows, work.cartesian, work.farRows);
    multiplyPairs(hessian, box, work);
    if (!groups.empty()) addFarCouplings(groups, work);
    if (!rows.empty()) multiplyFarRows(rows, box, work);
}

}  // namespace

void calcHD(const FFContext& ctx, std::span<const Vec3> direction, std::span<Vec3> product, ProductWork& work) {
    std::ranges::fill(work.cartesian, Vec3{});
    updateDependentAtoms(ctx, direction, work.cartesian);
    multiply(ctx.hessian, PeriodicBox(ctx), work);
    reduceToVariables(ctx, work.cartesian, product);
}

}  // namespace qlmin
