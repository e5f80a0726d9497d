// Pairs pass in batches through three loops: gather, arithmetic, scatter. The middle one sees only flat arrays and has
// no branches, so it vectorises.
#include "energy/pair_kernel.h"

#include <algorithm>
#include <array>

#include "platform/vectorise.h"
#include "support/constants.h"

namespace qlmin {
namespace {

constexpr int batchSize = 64;
constexpr int vectorLanes = 8;

struct alignas(64) Batch {
    using Column = std::array<double, batchSize>;

    Column dx, dy, dz;  ///< x_i - x_j
    Column qq, rStar, eps, c0, c1, c2;
    Column pull;       ///< E'/r
    Column stiffness;  ///< (E'' - E'/r)/r²
    std::array<int, batchSize> i, j;
    int count;

    /// Whole vectors need no loop for the remainder.
    int paddedCount() const { return (count + vectorLanes - 1) & -vectorLanes; }
    Vec3 separation(int k) const { return {dx[k], dy[k], dz[k]}; }
    void setSeparation(int k, Vec3 d) { dx[k] = d.x, dy[k] = d.y, dz[k] = d.z; }
    void setParameters(int k, double chargeProduct, const VdwPair& pair) {
        qq[k] = chargeProduct, rStar[k] = pair.vdwRStar, eps[k] = pair.vdwEps;
        c0[k] = pair.vdwSwitchCoeffs.c0, c1[k] = pair.vdwSwitchCoeffs.c1, c2[k] = pair.vdwSwitchCoeffs.c2;
    }
};

/// Divides keys by the stride with a multiplication, which is exact for keys below stride² and strides below 2^16.
class KeyDecoder {
public:
    explicit KeyDecoder(uint32_t stride) : stride_(stride), reciprocal_((uint64_t{1} << shift) / stride + 1) {}

    int row(uint32_t key) const { return static_cast<int>(key * reciprocal_ >> shift); }
    int column(uint32_t key) const { return static_cast<int>(key - stride_ * static_cast<uint32_t>(row(key))); }

private:
    static constexpr int shift = 48;
    uint32_t stride_;
    uint64_t reciprocal_;
};

void gather(Batch& batch, std::span<const uint32_t> keys, KeyDecoder decoder, const PairModel& model,
            std::span<const Vec3> xyz) {
    batch.count = static_cast<int>(keys.size());
    const std::span charges = model.charges;
    for (int k = 0; k < batch.count; ++k) {
        const int i = batch.i[k] = decoder.row(keys[k]);
        const int j = batch.j[k] = decoder.column(keys[k]);
        batch.setSeparation(k, xyz[i] - xyz[j]);
        batch.setParameters(k, charges.empty() ? 0 : charges[i] * charges[j], model.parameters.vdwOfAtoms(i, j));
    }
    for (int k = batch.count; k < batch.paddedCount(); ++k) {
        batch.setSeparation(k, {1, 0, 0});
        batch.setParameters(k, 0, {});
    }
    if (model.box.periodic()) {
        for (int k = 0; k < batch.count; ++k) batch.setSeparation(k, model.box.nearestImage(batch.separation(k)));
    }
}

Curve choose(bool condition, Curve a, Curve b) {
    return {condition ? a.value : b.value, condition ? a.slope : b.slope, condition ? a.curvature : b.curvature};
}

template <VdwForm form, Derivatives level>
PairEnergy evaluatePair(Batch& batch, int k, const PairModel& model) {
    const double r = vecLength(batch.separation(k)) + model.distanceOffset;
    const Curve electrostatic = model.coulomb(r, coulombConstant * model.chargeScale * batch.qq[k]);
    const Curve core = form == VdwForm::Buffered147 ? buffered147(r, batch.rStar[k], batch.eps[k])
                                                    : lennardJones(r, batch.rStar[k], batch.eps[k]);
    const Curve tail = switchedVdw(model.vdwOff - r, {batch.c0[k], batch.c1[k], batch.c2[k]});
    const Curve vdw = choose(r >= model.vdwOff, {}, choose(r > model.vdwOn, tail, core));

    const Curve total = electrostatic + vdw;
    const double inverse = 1 / r;
    const double pull = total.slope * inverse;
    if constexpr (level >= Derivatives::First) batch.pull[k] = pull;
    if constexpr (level == Derivatives::Second) batch.stiffness[k] = (total.curvature - pull) * inverse * inverse;
    return {electrostatic.value, vdw.value};
}

template <VdwForm form, Derivatives level>
PairEnergy evaluate(Batch& batch, const PairModel& model) {
    Batch::Column electrostatic, vdw;
    const int count = batch.paddedCount();
    for (int k = 0; k < count; ++k) {
        const PairEnergy energy = evaluatePair<form, level>(batch, k, model);
        electrostatic[k] = energy.electrostatic;
        vdw[k] = energy.vdw;
    }
    double electrostaticSum = 0, vdwSum = 0;
#pragma omp simd reduction(+ : electrostaticSum, vdwSum)
    for (int k = 0; k < count; ++k) {
        electrostaticSum += electrostatic[k];
        vdwSum += vdw[k];
    }
    return {electrostaticSum, vdwSum};
}

void scatterGradient(const Batch& batch, PairSink sink, std::span<Vec3> gradient) {
    for (int k = 0; k < batch.count;) {
        const int i = batch.i[k];
        Vec3 sum;
        for (; k < batch.count && batch.i[k] == i; ++k) {
            const Vec3 pull = batch.pull[k] * batch.separation(k);
            sum += pull;
            if (sink != PairSink::RowAtom) gradient[batch.j[k]] -= pull;
        }
        gradient[i] += sum;
    }
}

void scatterBlocks(const Batch& batch, PairSink sink, SparseHessian& hessian) {
    const auto diagonal = [&](int atom) -> Mat3& {
        return sink == PairSink::Pattern ? hessian.ownBlock(atom) : hessian.nbDiagBlocks[atom];
    };
    for (int k = 0; k < batch.count;) {
        const int i = batch.i[k];
        int place = hessian.hessRowStart[i];
        const int lastPlace = hessian.hessRowStart[i + 1] - 1;
        Mat3 sum;
        for (; k < batch.count && batch.i[k] == i; ++k) {
            const int j = batch.j[k];
            const Vec3 d = batch.separation(k);
            const Mat3 block = outer(batch.stiffness[k] * d, d) + scaledIdentity(batch.pull[k]);
            sum += block;
            if (sink != PairSink::RowAtom) diagonal(j) += block;
            if (sink != PairSink::Pattern) continue;
            while (place < lastPlace && hessian.hessColumns[place] < j) ++place;
            if (hessian.hessColumns[place] == j) hessian.hessValues[place] -= block;
        }
        diagonal(i) += sum;
    }
}

template <VdwForm form, Derivatives level>
PairEnergy sumPairs(std::span<const uint32_t> keys, const PairModel model, PairSink sink, const Evaluation& at) {
    const KeyDecoder decoder(static_cast<uint32_t>(at.xyz.size()));
    PairEnergy energy;
    Batch batch;
    for (; !keys.empty(); keys = keys.subspan(batch.count)) {
        gather(batch, keys.first(std::min<std::size_t>(keys.size(), batchSize)), decoder, model, at.xyz);
        energy += evaluate<form, level>(batch, model);
        if constexpr (level >= Derivatives::First) scatterGradient(batch, sink, at.gradient);
        if constexpr (level == Derivatives::Second) scatterBlocks(batch, sink, at.hessian);
    }
    return energy;
}

QLMIN_VECTORISED PairEnergy dispatchPairs(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                                          const Evaluation& at) {
    return withDerivatives(at.level, [&](auto level) {
        return model.vdwForm == VdwForm::Buffered147 ? sumPairs<VdwForm::Buffered147, level>(keys, model, sink, at)
                                                     : sumPairs<VdwForm::LennardJones, level>(keys, model, sink, at);
    });
}

}  // namespace

PairModel pairModelOf(const FFContext& ctx, ForceField field) {
    const NonbondedRanges& ranges = ctx.nonbondedRanges;
    const bool buffered = field == ForceField::Mmff94;
    const bool hasCharges = buffered || hasPlainCoulomb(field);
    return {.parameters = ctx.nonbonded,
            .charges = hasCharges ? std::span(ctx.nonbonded.charges) : std::span<const double>(),
            .coulomb = {buffered ? coulombBuffer : 0, ranges.farElect, ranges.farElect2, ctx.chargeSmoothing},
            .vdwForm = buffered ? VdwForm::Buffered147 : VdwForm::LennardJones,
            .vdwOn = ranges.vdw,
            .vdwOff = ranges.vdw2,
            .distanceOffset = hasCharges ? leastDistance : 1e-10,
            .box = PeriodicBox(ctx)};
}

PairEnergy calcNonbondedPairs(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                              const Evaluation& at) {
    return keys.empty() ? PairEnergy{} : dispatchPairs(keys, model, sink, at);
}

}  // namespace qlmin
