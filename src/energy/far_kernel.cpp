// Each atom meets all higher ones in one vectorised sweep, in which those that are not far from it carry no charge.
// Only charged atoms have far pairs, and nearly half of a protein's atoms carry none, so a sweep takes the charged ones
// alone unless the couplings of groups of consecutive atoms are formed.
#include "energy/far_kernel.h"

#include <algorithm>
#include <array>
#include <utility>

#include "energy/pair_kernel.h"
#include "energy/pair_rows.h"
#include "platform/vectorise.h"
#include "support/constants.h"

namespace qlmin {
namespace {

/// Which atoms a sweep takes, as its columns: every one, or the charged ones alone.
struct ColumnAtoms {
    CountedVector<int> atoms;     ///< of each column
    CountedVector<int> columnOf;  ///< of each atom; -1 for one that is left out

    ColumnAtoms(std::span<const double> charges, bool everyAtom) : columnOf(charges.size(), -1) {
        for (int atom = 0; atom < static_cast<int>(charges.size()); ++atom) {
            if (!everyAtom && charges[atom] == 0) continue;
            columnOf[atom] = static_cast<int>(atoms.size());
            atoms.push_back(atom);
        }
    }
};

/// The atoms as one array per quantity, padded to whole vectors.
struct Columns {
    static constexpr int count = 20;

    int nColumns, length;
    double *x, *y, *z;
    double* ownCharge;
    double* charge;  ///< as the current row sees it
    double *gx, *gy, *gz;
    double *xx, *xy, *xz, *yy, *yz, *zz;
    // Offsets from the centroids of the atom's fine and coarse groups, when there are groups.
    double *fx, *fy, *fz, *cx, *cy, *cz;
};

/// The columns of one level's offsets.
struct Offsets {
    const double *x, *y, *z;

    Vec3 operator[](int atom) const { return {x[atom], y[atom], z[atom]}; }
};

Columns spreadIntoColumns(CountedVector<double>& work, std::span<const Vec3> xyz, std::span<const double> charges,
                          const ColumnAtoms& columns, const FarGroupCouplings* groups) {
    const auto nColumns = static_cast<int>(columns.atoms.size());
    const int length = wholeVectors(nColumns);
    work.assign(static_cast<std::size_t>(Columns::count) * length, 0);
    auto next = [column = work.data(), length]() mutable { return std::exchange(column, column + length); };
    const Columns c{nColumns, length, next(), next(), next(), next(), next(), next(), next(), next(), next(),
                    next(),   next(), next(), next(), next(), next(), next(), next(), next(), next(), next()};
    for (int k = 0; k < nColumns; ++k) {
        const int atom = columns.atoms[k];
        c.x[k] = xyz[atom].x, c.y[k] = xyz[atom].y, c.z[k] = xyz[atom].z;
        c.ownCharge[k] = charges[atom];
    }
    // With groups, every atom is a column of its own number.
    for (int i = 0; groups != nullptr && i < nColumns; ++i) {
        const Vec3 fine = groups->fine.offsets[i], coarse = groups->coarse.offsets[i];
        c.fx[i] = fine.x, c.fy[i] = fine.y, c.fz[i] = fine.z;
        c.cx[i] = coarse.x, c.cy[i] = coarse.y, c.cz[i] = coarse.z;
    }
    return c;
}

/// [a]× M, where [a]× v = a × v.
Mat3 crossTimes(Vec3 a, const Mat3& m) {
    const Mat3 columns = transposed(m);
    return transposed(Mat3{vecCross(a, columns.x), vecCross(a, columns.y), vecCross(a, columns.z)});
}

/// What the far pairs of atom i with the members j of one group add to the groups' coupling, from the sums of their
/// blocks, blocks = Σ B_ij, and turned = Σ B_ij [ρ_j]×. With J_k = [1, -[ρ_k]×] the rigid motion's Jacobian at atom
/// k, the pairs add Σ_j J_iᵀ B_ij J_j.
RigidCoupling rigidCoupling(Vec3 offset, const Mat3& blocks, const Mat3& turned) {
    return {blocks, -turned, crossTimes(offset, blocks), -crossTimes(offset, turned)};
}

/// What one pair adds: its gradient is pull·d and its block stiffness·d dᵀ + pull.
struct FarTerm {
    double dx, dy, dz, energy, pull, stiffness;
};

/// `plain`: there is neither a box nor a cutoff.
template <bool plain>
FarTerm farTerm(double dx, double dy, double dz, double qq, const PairModel& model) {
    const Vec3 d = plain ? Vec3{dx, dy, dz} : model.box.nearestImage({dx, dy, dz});
    const double r = vecLength(d) + leastDistance;
    const Curve curve = plain ? coulomb(r + model.coulomb.buffer, qq) : model.coulomb(r, qq);
    const double inverse = 1 / r;
    const double pull = curve.slope * inverse;
    return {d.x, d.y, d.z, curve.value, pull, (curve.curvature - pull) * inverse * inverse};
}

/// Where a sweep leaves each pair's stiffness and pull: at [k - `firstColumn`] for column k.
struct RowValues {
    float *stiffness, *pull;
    int firstColumn;
};

/// Row i against the columns from `first` to `last`; with second derivatives, what the pairs add to the coupling of
/// their groups, whose members lie at `offsets` from their centroids, goes to `coupling` when there is one, and
/// `stored` keeps each pair's block in `values`.
template <bool plain, Derivatives level, bool coupled, bool stored = false>
double sweepRow(int i, int first, int last, const Columns c, const PairModel& model, Offsets offsets,
                RigidCoupling* coupling, RowValues values = {}) {
    const double x = c.x[i], y = c.y[i], z = c.z[i], q = coulombConstant * c.ownCharge[i];
    double energy = 0, gx = 0, gy = 0, gz = 0, xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    // Σ stiffness·d (d × ρ_j)ᵀ and Σ pull·ρ_j, which make Σ B_ij [ρ_j]×.
    double mxx = 0, mxy = 0, mxz = 0, myx = 0, myy = 0, myz = 0, mzx = 0, mzy = 0, mzz = 0, px = 0, py = 0, pz = 0;
#pragma omp simd reduction(+ : energy, gx, gy, gz, xx, xy, xz, yy, yz, zz, mxx, mxy, mxz, myx, myy, myz, mzx, mzy, \
                               mzz, px, py, pz)
    for (int j = first; j < last; ++j) {
        const auto [dx, dy, dz, value, pull, stiffness] =
            farTerm<plain>(x - c.x[j], y - c.y[j], z - c.z[j], q * c.charge[j], model);
        energy += value;
        if constexpr (level >= Derivatives::First) {
            gx += pull * dx, gy += pull * dy, gz += pull * dz;
            c.gx[j] -= pull * dx, c.gy[j] -= pull * dy, c.gz[j] -= pull * dz;
        }
        if constexpr (level == Derivatives::Second) {
            const double sx = stiffness * dx, sy = stiffness * dy, sz = stiffness * dz;
            xx += sx * dx + pull, yy += sy * dy + pull, zz += sz * dz + pull;
            xy += sx * dy, xz += sx * dz, yz += sy * dz;
            c.xx[j] += sx * dx + pull, c.yy[j] += sy * dy + pull, c.zz[j] += sz * dz + pull;
            c.xy[j] += sx * dy, c.xz[j] += sx * dz, c.yz[j] += sy * dz;
            if constexpr (stored) {
                values.stiffness[j - values.firstColumn] = static_cast<float>(stiffness);
                values.pull[j - values.firstColumn] = static_cast<float>(pull);
            }
            if constexpr (coupled) {
                const double rx = offsets.x[j], ry = offsets.y[j], rz = offsets.z[j];
                const double ex = dy * rz - dz * ry, ey = dz * rx - dx * rz, ez = dx * ry - dy * rx;
                mxx += sx * ex, mxy += sx * ey, mxz += sx * ez;
                myx += sy * ex, myy += sy * ey, myz += sy * ez;
                mzx += sz * ex, mzy += sz * ey, mzz += sz * ez;
                px += pull * rx, py += pull * ry, pz += pull * rz;
            }
        }
    }
    if constexpr (level >= Derivatives::First) c.gx[i] += gx, c.gy[i] += gy, c.gz[i] += gz;
    if constexpr (level == Derivatives::Second) {
        c.xx[i] += xx, c.xy[i] += xy, c.xz[i] += xz, c.yy[i] += yy, c.yz[i] += yz, c.zz[i] += zz;
        if constexpr (coupled) {
            const Mat3 blocks{{xx, xy, xz}, {xy, yy, yz}, {xz, yz, zz}};
            const Mat3 turned{{mxx, mxy - pz, mxz + py}, {myx + pz, myy, myz - px}, {mzx - py, mzy + px, mzz}};
            *coupling += rigidCoupling(offsets[i], blocks, turned);
        }
    }
    return energy;
}

/// The 6 x 6 matrix of a coupling, row by row: 3 · (part / 2) + k, from column 3 · (part % 2) on.
template <class Write>
void forEachRow(const RigidCoupling& coupling, Write&& write) {
    const std::array<const Mat3*, 4> parts{&coupling.tt, &coupling.tr, &coupling.rt, &coupling.rr};
    for (int part = 0; part < 4; ++part) {
        for (int k = 0; k < 3; ++k) write(3 * (part / 2) + k, 3 * (part % 2), (*parts[part])[k]);
    }
}

void store(float* values, Vec3 row) {
    values[0] = static_cast<float>(row.x);
    values[1] = static_cast<float>(row.y);
    values[2] = static_cast<float>(row.z);
}

/// Writes a coupling into rows 6a to 6a + 5 and columns 6b to 6b + 5 of the coarse matrix.
void placeBlock(FarGroupCouplings& groups, int a, int b, const RigidCoupling& coupling) {
    forEachRow(coupling, [&](int row, int column, Vec3 values) {
        store(groups.coarseMatrix.data() + (6L * a + row) * groups.stride + 6L * b + column, values);
    });
}

/// A group's own sums were taken over i < j, and the pairs the other way round add the reversed coupling; seen from
/// the higher group, each coupling is reversed.
void completeGroupSums(FarGroupCouplings& groups) {
    for (int a = 0; a < groups.fine.nGroups; ++a) {
        for (int place = groups.fineRowStart[a]; place < groups.fineRowStart[a + 1]; ++place) {
            RigidCoupling& sum = groups.fineSums[place];
            if (groups.fineColumns[place] == a) sum += reversed(sum);
            FineCouplingBlock& block = groups.fineBlocks[place];
            forEachRow(sum, [&](int row, int column, Vec3 values) { store(&block.rows[row][column], values); });
        }
    }
    for (int a = 0; a < groups.coarse.nGroups; ++a) {
        RigidCoupling& own = groups.coarseSum(a, a);
        own += reversed(own);
        for (int b = a; b < groups.coarse.nGroups; ++b) {
            placeBlock(groups, a, b, groups.coarseSum(a, b));
            if (b != a) placeBlock(groups, b, a, reversed(groups.coarseSum(a, b)));
        }
    }
}

/// Row i's far pairs from `first` on, each added to the coupling of the finest pair of groups that holds it: the
/// fine groups' where they are within reach, else the coarse groups', a run of fine groups at a time.
template <bool plain>
double sweepCoupledRow(int i, int first, const Columns& c, const PairModel& model, FarGroupCouplings& groups) {
    constexpr Derivatives level = Derivatives::Second;
    const Offsets fine{c.fx, c.fy, c.fz}, coarse{c.cx, c.cy, c.cz};
    const int fineSize = groups.fine.groupSize, coarseSize = groups.coarse.groupSize;
    const int coarseRow = groups.coarse.groupOf(i);
    const int fineRow = groups.fine.groupOf(i);
    int place = groups.fineRowStart[fineRow];
    const int rowEnd = groups.fineRowStart[fineRow + 1];
    double energy = 0;
    for (int start = first; start < c.length;) {
        const int group = start / fineSize;
        while (place < rowEnd && groups.fineColumns[place] < group) ++place;
        if (place < rowEnd && groups.fineColumns[place] == group) {
            const int end = std::min((group + 1) * fineSize, c.length);
            energy += sweepRow<plain, level, true>(i, start, end, c, model, fine, &groups.fineSums[place]);
            start = end;
            continue;
        }
        const int nextFine = place < rowEnd ? groups.fineColumns[place] * fineSize : c.length;
        const int end = std::min({(start / coarseSize + 1) * coarseSize, nextFine, c.length});
        energy += sweepRow<plain, level, true>(i, start, end, c, model, coarse,
                                               &groups.coarseSum(coarseRow, start / coarseSize));
        start = end;
    }
    return energy;
}

/// Row i's far pairs, against the columns whose charge the row sees. Far rows are those of the charged atoms, as the
/// columns are then.
template <bool plain, Derivatives level>
double sweepRowOf(int i, const Columns& columns, const PairModel& model, FarGroupCouplings* groups, FarPairRows* rows) {
    if (columns.ownCharge[i] == 0) return 0;
    int first = i + 1;
    while (first < columns.nColumns && columns.charge[first] == 0) ++first;
    if (first >= columns.nColumns) return 0;
    first -= first % vectorLanes;
    if constexpr (level == Derivatives::Second) {
        if (groups != nullptr) return sweepCoupledRow<plain>(i, first, columns, model, *groups);
        if (rows != nullptr) {
            const RowValues values{rows->stiffness.data() + rows->rowStart[i], rows->pull.data() + rows->rowStart[i],
                                   FarPairRows::firstColumn(i)};
            return sweepRow<plain, level, false, true>(i, first, columns.length, columns, model, {}, nullptr, values);
        }
    }
    return sweepRow<plain, level, false>(i, first, columns.length, columns, model, {}, nullptr);
}

template <bool plain, Derivatives level>
double sweepRows(const FFContext& ctx, const Columns& columns, const ColumnAtoms& atoms, const PairModel model,
                 FarGroupCouplings* groups, FarPairRows* rows) {
    NotFarRows notFar(ctx);
    double* const charge = columns.charge;
    std::copy_n(columns.ownCharge, columns.nColumns, charge);
    CountedVector<int> partners;
    double energy = 0;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        const int i = atoms.columnOf[atom];
        if (i < 0) {
            notFar.forEachPartner(atom, [](int /*partner*/) {});
            continue;
        }
        // A row meets only higher columns, so each one's own charge goes once its row comes, and its partners' until
        // its row is done.
        charge[i] = 0;
        partners.clear();
        notFar.forEachPartner(atom, [&](int partner) {
            const int j = atoms.columnOf[partner];
            if (j < 0) return;
            charge[j] = 0;
            partners.push_back(j);
        });
        energy += sweepRowOf<plain, level>(i, columns, model, groups, rows);
        for (const int j : partners) charge[j] = columns.ownCharge[j];
    }
    if (groups != nullptr) completeGroupSums(*groups);
    return energy;
}

QLMIN_VECTORISED double dispatchRows(const FFContext& ctx, const Columns& columns, const ColumnAtoms& atoms,
                                     const PairModel& model, Derivatives derivatives, FarGroupCouplings* groups,
                                     FarPairRows* rows) {
    const bool plain = !model.box.periodic() && !model.coulomb.hasCutoff();
    return withDerivatives(derivatives, [&](auto level) {
        return plain ? sweepRows<true, level>(ctx, columns, atoms, model, groups, rows)
                     : sweepRows<false, level>(ctx, columns, atoms, model, groups, rows);
    });
}

/// The inverse of a group's inertia, raised by a millionth of its trace so that a group on a line, or of one atom,
/// has one: the turn about the line then comes out as zero, as the moves say nothing of it.
Mat3 inverseInertia(const Mat3& inertia) {
    const double raise = 1e-6 * trace(inertia) + 1e-12;
    const Mat3 a = inertia + scaledIdentity(raise);
    const Vec3 cx = vecCross(a.y, a.z), cy = vecCross(a.z, a.x), cz = vecCross(a.x, a.y);
    return (1 / vecDot(a.x, cx)) * transposed(Mat3{cx, cy, cz});
}

/// Sizes one level of groups for the molecule and measures them at its present positions.
void placeGroups(AtomGroups& groups, int size, std::span<const Vec3> xyz) {
    const int nAtoms = static_cast<int>(xyz.size());
    groups.groupSize = size;
    groups.nGroups = (wholeVectors(nAtoms) + size - 1) / size;
    groups.centroids.resize(groups.nGroups);
    groups.offsets.resize(xyz.size());
    groups.inverseInertia.resize(groups.nGroups);
    for (int group = 0; group < groups.nGroups; ++group) {
        const int first = group * size, members = groups.membersOf(group, nAtoms);
        const std::span<const Vec3> positions = xyz.subspan(first, members);
        Vec3 centroid;
        for (const Vec3 position : positions) centroid += position;
        centroid *= 1.0 / members;
        for (int k = 0; k < members; ++k) groups.offsets[first + k] = positions[k] - centroid;
        groups.centroids[group] = centroid;
        groups.inverseInertia[group] = inverseInertia(inertiaOf(positions, centroid));
    }
}

/// Which pairs of fine groups are within reach of each other, with their sums cleared.
void findFinePairs(FarGroupCouplings& groups) {
    const AtomGroups& fine = groups.fine;
    groups.fineRowStart.resize(fine.nGroups + 1);
    groups.fineColumns.clear();
    for (int a = 0; a < fine.nGroups; ++a) {
        groups.fineRowStart[a] = static_cast<int>(groups.fineColumns.size());
        for (int b = a; b < fine.nGroups; ++b) {
            const Vec3 apart = fine.centroids[b] - fine.centroids[a];
            if (vecDot(apart, apart) <= FarGroupCouplings::fineReach * FarGroupCouplings::fineReach) {
                groups.fineColumns.push_back(b);
            }
        }
    }
    groups.fineRowStart[fine.nGroups] = static_cast<int>(groups.fineColumns.size());
    groups.fineSums.assign(groups.fineColumns.size(), RigidCoupling{});
    groups.fineBlocks.assign(groups.fineColumns.size(), FineCouplingBlock{});
}

/// Whether the couplings formed earlier still serve: no atom has moved as far as `reuseDistance` since.
bool stillFormed(const FarGroupCouplings& groups, std::span<const Vec3> xyz) {
    if (groups.empty() || groups.formedAt.size() != xyz.size()) return false;
    constexpr double limit = square(FarGroupCouplings::reuseDistance);
    for (std::size_t atom = 0; atom < xyz.size(); ++atom) {
        if (squaredLength(xyz[atom] - groups.formedAt[atom]) >= limit) return false;
    }
    return true;
}

/// Sized for the molecule and placed at the point of evaluation, with their sums cleared; null when no second
/// derivatives are wanted, or only the diagonal blocks.
FarGroupCouplings* groupsToFill(SparseHessian& hessian, std::span<const Vec3> xyz, Derivatives level) {
    FarGroupCouplings& groups = hessian.farGroups;
    if (level != Derivatives::Second) return nullptr;
    if (!hessian.productsOnly || hessian.exactFarPairs) {
        groups = {};
        return nullptr;
    }
    const int nAtoms = static_cast<int>(xyz.size());
    const int needed = (nAtoms + FarGroupCouplings::maxCoarseGroups - 1) / FarGroupCouplings::maxCoarseGroups;
    constexpr int least = FarGroupCouplings::coarseFactor * FarGroupCouplings::minFineSize;
    const int coarseSize = (std::max(needed, least) + least - 1) / least * least;
    const int previous = groups.coarse.nGroups;
    placeGroups(groups.coarse, coarseSize, xyz);
    placeGroups(groups.fine, coarseSize / FarGroupCouplings::coarseFactor, xyz);
    const int count = groups.coarse.nGroups;
    groups.coarseSums.assign(FarGroupCouplings::sumsFor(count), RigidCoupling{});
    if (count != previous) {
        groups.stride = wholeVectors(6 * count);
        groups.coarseMatrix.assign(static_cast<std::size_t>(6 * count) * groups.stride, 0.0F);
    }
    findFinePairs(groups);
    return &groups;
}

/// The far rows of the columns' atoms, placed at the point of evaluation with their values cleared; null unless
/// second derivatives are wanted and the products take the far pairs exactly.
FarPairRows* rowsToFill(SparseHessian& hessian, std::span<const Vec3> xyz, const ColumnAtoms& columns,
                        Derivatives level) {
    FarPairRows& rows = hessian.farRows;
    if (level != Derivatives::Second) return nullptr;
    if (!hessian.productsOnly || !hessian.exactFarPairs) {
        rows = {};
        return nullptr;
    }
    rows.atoms = columns.atoms;
    const auto nRows = static_cast<int>(rows.atoms.size());
    const int padded = rows.paddedCount();
    rows.rowStart.resize(nRows + 1);
    std::size_t size = 0;
    for (int a = 0; a < nRows; ++a) {
        rows.rowStart[a] = size;
        size += padded - FarPairRows::firstColumn(a);
    }
    rows.rowStart[nRows] = size;
    rows.stiffness.assign(size, 0.0F);
    rows.pull.assign(size, 0.0F);
    for (auto* column : {&rows.x, &rows.y, &rows.z}) column->assign(padded, 0.0F);
    const Vec3 origin = nRows > 0 ? xyz[rows.atoms[0]] : Vec3{};
    for (int a = 0; a < nRows; ++a) {
        const Vec3 d = xyz[rows.atoms[a]] - origin;
        rows.x[a] = static_cast<float>(d.x), rows.y[a] = static_cast<float>(d.y), rows.z[a] = static_cast<float>(d.z);
    }
    return &rows;
}

}  // namespace

double calcFarElectrostatics(FFContext& ctx, const Evaluation& at, bool unmoved) {
    const PairModel model = pairModelOf(ctx, ctx.forceField());
    if (model.charges.empty() || ctx.pairs.nFarPairs() == 0) return 0;

    const std::span<const Vec3> xyz = at.xyz.first(ctx.nAtoms);
    SparseHessian& hessian = at.hessian;
    const bool reused = at.level == Derivatives::Second && hessian.productsOnly && !hessian.exactFarPairs &&
                        stillFormed(hessian.farGroups, xyz);
    for (int i = 0; reused && i < ctx.nAtoms; ++i) hessian.farDiagBlocks[i] += ctx.energy.farBlocksRef[i];
    FarSweep& last = ctx.energy.lastFarSweep;
    if (reused && unmoved && std::ranges::equal(last.at, xyz)) {
        for (int i = 0; i < ctx.nAtoms; ++i) at.gradient[i] += last.gradient[i];
        return last.energy;
    }

    const Derivatives level = reused ? Derivatives::First : at.level;
    FarGroupCouplings* const groups = groupsToFill(hessian, xyz, level);
    const ColumnAtoms columns(model.charges, groups != nullptr);
    FarPairRows* const rows = rowsToFill(hessian, xyz, columns, level);
    const Columns c = spreadIntoColumns(ctx.energy.farWork, xyz, model.charges, columns, groups);
    const double energy = dispatchRows(ctx, c, columns, model, level, groups, rows);
    last.at.clear();
    if (level == Derivatives::None) return energy;

    last.gradient.assign(xyz.size(), Vec3{});
    for (int k = 0; k < c.nColumns; ++k) {
        const int i = columns.atoms[k];
        last.gradient[i] = {c.gx[k], c.gy[k], c.gz[k]};
        at.gradient[i] += last.gradient[i];
        if (level < Derivatives::Second) continue;
        hessian.farDiagBlocks[i] +=
            {{c.xx[k], c.xy[k], c.xz[k]}, {c.xy[k], c.yy[k], c.yz[k]}, {c.xz[k], c.yz[k], c.zz[k]}};
    }
    last.at.assign(xyz.begin(), xyz.end());
    last.energy = energy;
    if (groups != nullptr) groups->formedAt.assign(xyz.begin(), xyz.end());
    return energy;
}

}  // namespace qlmin
