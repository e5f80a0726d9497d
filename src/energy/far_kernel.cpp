// Each atom meets all higher ones in one vectorised sweep, in which those that are not far from it carry no charge.
#include "energy/far_kernel.h"

#include <algorithm>
#include <utility>

#include "energy/pair_kernel.h"
#include "energy/pair_rows.h"
#include "platform/vectorise.h"
#include "support/constants.h"

namespace qlmin {
namespace {

/// The atoms as one array per quantity, padded to whole vectors.
struct Columns {
    static constexpr int count = 13;

    int length;
    double *x, *y, *z;
    double* charge;  ///< as the current row sees it
    double *gx, *gy, *gz;
    double *xx, *xy, *xz, *yy, *yz, *zz;
};

Columns spreadIntoColumns(CountedVector<double>& work, std::span<const Vec3> xyz) {
    const int length = wholeVectors(static_cast<int>(xyz.size()));
    work.assign(static_cast<std::size_t>(Columns::count) * length, 0);
    auto next = [column = work.data(), length]() mutable { return std::exchange(column, column + length); };
    const Columns c{length, next(), next(), next(), next(), next(), next(),
                    next(), next(), next(), next(), next(), next(), next()};
    for (std::size_t i = 0; i < xyz.size(); ++i) c.x[i] = xyz[i].x, c.y[i] = xyz[i].y, c.z[i] = xyz[i].z;
    return c;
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
    const Curve curve = plain ? coulomb(r + coulombBuffer, qq) : model.coulomb(r, qq);
    const double inverse = 1 / r;
    const double pull = curve.slope * inverse;
    return {d.x, d.y, d.z, curve.value, pull, (curve.curvature - pull) * inverse * inverse};
}

/// Row i against the atoms from `first` to `last`; with second derivatives, the sum of the pairs' blocks also goes to
/// `coupling` when there is one.
template <bool plain, Derivatives level>
double sweepRow(int i, int first, int last, const Columns c, const PairModel& model, Mat3* coupling) {
    const double x = c.x[i], y = c.y[i], z = c.z[i], q = coulombConstant * model.charges[i];
    double energy = 0, gx = 0, gy = 0, gz = 0, xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
#pragma omp simd reduction(+ : energy, gx, gy, gz, xx, xy, xz, yy, yz, zz)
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
        }
    }
    if constexpr (level >= Derivatives::First) c.gx[i] += gx, c.gy[i] += gy, c.gz[i] += gz;
    if constexpr (level == Derivatives::Second) {
        c.xx[i] += xx, c.xy[i] += xy, c.xz[i] += xz, c.yy[i] += yy, c.yz[i] += yz, c.zz[i] += zz;
        if (coupling != nullptr) *coupling += {{xx, xy, xz}, {xy, yy, yz}, {xz, yz, zz}};
    }
    return energy;
}

/// The groups' sums are taken over i < j; the other half of each pair of groups is the transpose.
void completeGroupSums(FarGroupCouplings& groups) {
    for (int a = 0; a < groups.nGroups; ++a) {
        for (int b = a; b < groups.nGroups; ++b) {
            const Mat3 whole = groups.sum(a, b) + transposed(groups.sum(b, a));
            groups.sum(a, b) = whole;
            groups.sum(b, a) = transposed(whole);
        }
    }
}

template <bool plain, Derivatives level>
double sweepRows(const FFContext& ctx, const Columns& columns, const PairModel model, FarGroupCouplings* groups) {
    NotFarRows notFar(ctx);
    double* const charge = columns.charge;
    double energy = 0;
    for (int i = 0; i < ctx.nAtoms; ++i) {
        std::copy(model.charges.begin() + i, model.charges.end(), charge + i);
        charge[i] = 0;
        notFar.forEachPartner(i, [charge](int j) { charge[j] = 0; });
        if (model.charges[i] == 0) continue;

        int first = i + 1;
        while (first < ctx.nAtoms && charge[first] == 0) ++first;
        if (first >= ctx.nAtoms) continue;
        first -= first % vectorLanes;
        if (groups == nullptr) {
            energy += sweepRow<plain, level>(i, first, columns.length, columns, model, nullptr);
            continue;
        }
        const int size = groups->groupSize;
        for (int start = first; start < columns.length;) {
            const int end = std::min((start / size + 1) * size, columns.length);
            energy += sweepRow<plain, level>(i, start, end, columns, model, &groups->sum(i / size, start / size));
            start = end;
        }
    }
    if (groups != nullptr) completeGroupSums(*groups);
    return energy;
}

QLMIN_VECTORISED double dispatchRows(const FFContext& ctx, const Columns& columns, const PairModel& model,
                                     Derivatives derivatives, FarGroupCouplings* groups) {
    const bool plain = !model.box.periodic() && !model.coulomb.hasCutoff();
    return withDerivatives(derivatives, [&](auto level) {
        return plain ? sweepRows<true, level>(ctx, columns, model, groups)
                     : sweepRows<false, level>(ctx, columns, model, groups);
    });
}

/// Sized for the molecule; null when no second derivatives are wanted, or only the diagonal blocks. The sums were
/// cleared with the other second derivatives, before the evaluation began.
FarGroupCouplings* groupsToFill(SparseHessian& hessian, int nAtoms, Derivatives level) {
    FarGroupCouplings& groups = hessian.farGroups;
    if (level != Derivatives::Second) return nullptr;
    if (!hessian.productsOnly) {
        groups = {};
        return nullptr;
    }
    const int needed = (nAtoms + FarGroupCouplings::maxGroups - 1) / FarGroupCouplings::maxGroups;
    const int size = wholeVectors(std::max(needed, FarGroupCouplings::minGroupSize));
    const int count = (wholeVectors(nAtoms) + size - 1) / size;
    if (size != groups.groupSize || count != groups.nGroups) {
        groups.groupSize = size;
        groups.nGroups = count;
        groups.sums.assign(static_cast<std::size_t>(count) * count, Mat3{});
    }
    return &groups;
}

}  // namespace

double calcFarElectrostatics(FFContext& ctx, const Evaluation& at) {
    const PairModel model = pairModelOf(ctx, ForceField::Mmff94);
    if (model.charges.empty() || ctx.pairs.nFarPairs() == 0) return 0;

    const Columns c = spreadIntoColumns(ctx.energy.farWork, at.xyz);
    FarGroupCouplings* const groups = groupsToFill(at.hessian, ctx.nAtoms, at.level);
    const double energy = dispatchRows(ctx, c, model, at.level, groups);
    for (int i = 0; at.level >= Derivatives::First && i < ctx.nAtoms; ++i) {
        at.gradient[i] += {c.gx[i], c.gy[i], c.gz[i]};
        if (at.level < Derivatives::Second) continue;
        at.hessian.farDiagBlocks[i] +=
            {{c.xx[i], c.xy[i], c.xz[i]}, {c.xy[i], c.yy[i], c.yz[i]}, {c.xz[i], c.yz[i], c.zz[i]}};
    }
    return energy;
}

}  // namespace qlmin
