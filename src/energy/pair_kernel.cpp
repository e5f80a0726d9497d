// Pairs are gathered into batches, evaluated and scattered. The loops in the middle see only flat arrays and have no
// branches, so they vectorise; each is short enough to keep its values in registers.
#include "energy/pair_kernel.h"

#include <algorithm>
#include <array>

#include "platform/vectorise.h"
#include "support/constants.h"

namespace qlmin {
namespace {

constexpr int batchSize = 128;

enum class VdwForm { Buffered147, LennardJones };

struct Batch {
    template <class T>
    using Column = std::array<T, batchSize>;

    // Values that are fetched together lie together, which halves the stores of the gathering loop. Unlike `Vec3` and
    // `VdwPair`, these records are not zeroed when a batch is made.
    struct Separation {
        double x, y, z;  ///< x_i - x_j
        double qq;       ///< the product of the charges
    };
    struct Well {
        double rStar, eps;
    };
    struct Tail {
        double c0, c1;
    };
    /// A run of pairs with the same first atom.
    struct Row {
        int i;
        std::size_t end;
    };

    alignas(64) Column<Separation> separations;
    Column<Well> wells;
    Column<Tail> tails;
    Column<double> c2;

    Column<double> r;
    Column<double> inCore, rCore, u;  ///< the arguments of the two van der Waals curves
    Column<double> slope, curvature;  ///< of the electrostatic part
    Column<double> electrostatic, vdw;
    Column<double> pull;       ///< E'/r
    Column<double> stiffness;  ///< (E'' - E'/r)/r²
    Column<uint32_t> j;
    Column<Row> rows;
    std::size_t first;  ///< the place of the first pair in the list
    int count, nRows;

    int paddedCount() const { return wholeVectors(count); }
    Vec3 separation(std::size_t k) const { return {separations[k].x, separations[k].y, separations[k].z}; }
    Mat3 block(std::size_t k) const {
        return outer(stiffness[k] * separation(k), separation(k)) + scaledIdentity(pull[k]);
    }
    void set(std::size_t k, Vec3 d, double qq, VdwPair pair) {
        separations[k] = {d.x, d.y, d.z, qq};
        wells[k] = {pair.vdwRStar, pair.vdwEps};
    }
    void setTail(std::size_t k, VdwSwitchCoeffs c) {
        tails[k] = {c.c0, c.c1};
        c2[k] = c.c2;
    }
};

/// Fills the batch with the first keys, row by row.
void gather(Batch& batch, std::span<const uint32_t> keys, const PairModel& model, std::span<const Vec3> xyz) {
    const std::size_t count = std::min<std::size_t>(keys.size(), batchSize);
    const auto stride = static_cast<uint32_t>(xyz.size());
    const double inverseStride = 1.0 / stride;
    const int* const vdwClass = model.parameters.vdwClass.data();
    const bool charged = !model.charges.empty();
    int nRows = 0;
    for (std::size_t k = 0; k < count;) {
        // The half keeps the rounding error from crossing a whole number.
        const auto i = static_cast<uint32_t>((keys[k] + 0.5) * inverseStride);
        const Vec3 position = xyz[i];
        const double charge = charged ? model.charges[i] : 0;
        const VdwPair* const vdwRow = &model.parameters.vdwOfClasses(vdwClass[i], 0);
        for (uint32_t j = 0; k < count && (j = keys[k] - i * stride) < stride; ++k) {
            batch.j[k] = j;
            batch.set(k, position - xyz[j], charged ? charge * model.charges[j] : 0, vdwRow[vdwClass[j]]);
        }
        batch.rows[nRows++] = {static_cast<int>(i), k};
    }
    batch.nRows = nRows;
    batch.count = static_cast<int>(count);
    for (int k = batch.count; k < batch.paddedCount(); ++k) batch.set(k, {1, 0, 0}, 0, {});
}

/// The tails' coefficients, which only a batch with a pair in the switching region needs.
void gatherTails(Batch& batch, const PairModel& model) {
    const int* const vdwClass = model.parameters.vdwClass.data();
    std::size_t k = 0;
    for (const auto [i, end] : std::span(batch.rows).first(batch.nRows)) {
        const VdwPair* const vdwRow = &model.parameters.vdwOfClasses(vdwClass[i], 0);
        for (; k < end; ++k) batch.setTail(k, vdwRow[vdwClass[batch.j[k]]].vdwSwitchCoeffs);
    }
    for (int pad = batch.count; pad < batch.paddedCount(); ++pad) batch.setTail(pad, {});
}

void takeNearestImages(Batch& batch, const PeriodicBox& box) {
    for (int k = 0; k < batch.paddedCount(); ++k) {
        const Vec3 d = box.nearestImage(batch.separation(k));
        batch.separations[k] = {d.x, d.y, d.z, batch.separations[k].qq};
    }
}

/// Leaves the distances in the batch as well.
template <Derivatives level, class Law>
void evaluateCharges(Batch& batch, const PairModel& model, Law law) {
    const int count = batch.paddedCount();
    const double scale = coulombConstant * model.chargeScale;
    for (int k = 0; k < count; ++k) {
        const double r = batch.r[k] = vecLength(batch.separation(k)) + model.distanceOffset;
        const Curve curve = law(r, scale * batch.separations[k].qq);
        batch.electrostatic[k] = curve.value;
        if constexpr (level >= Derivatives::First) batch.slope[k] = curve.slope;
        if constexpr (level == Derivatives::Second) batch.curvature[k] = curve.curvature;
    }
}

template <VdwForm form>
Curve vdwCore(double r, double rStar, double eps) {
    return form == VdwForm::Buffered147 ? buffered147(r, rStar, eps) : lennardJones(r, rStar, eps);
}

/// Every pair goes through both van der Waals curves; this makes the one that does not apply vanish. Says whether a
/// pair lies in the switching region: only then is the tail worked out, and a small molecule has none there.
bool chooseVdwCurves(Batch& batch, const PairModel& model) {
    const int count = batch.paddedCount();
    int switched = 0;
    for (int k = 0; k < count; ++k) {
        const double r = batch.r[k];
        const bool inCore = r <= model.vdwOn && r < model.vdwOff;
        batch.inCore[k] = inCore ? 1 : 0;
        batch.rCore[k] = inCore ? r : 1;
        batch.u[k] = inCore || r >= model.vdwOff ? 0 : model.vdwOff - r;
        switched |= static_cast<int>(batch.u[k] != 0);
    }
    return switched != 0;
}

/// Adds to the derivatives of the charges, and turns the sum into what the atoms receive.
template <VdwForm form, Derivatives level, bool switched>
void evaluateVdw(Batch& batch) {
    const int count = batch.paddedCount();
    for (int k = 0; k < count; ++k) {
        const double r = batch.r[k];
        const double u = batch.u[k];
        const Curve core = vdwCore<form>(batch.rCore[k], batch.wells[k].rStar, batch.inCore[k] * batch.wells[k].eps);
        // Without a switched pair every u is 0, and the tail would be ±0. Adding u in its place keeps each sum rounded
        // as it is with the tail (the compiler cannot know that u is 0), so a batch gives the same bits either way.
        const Curve curve = switched ? core + switchedVdw(u, {batch.tails[k].c0, batch.tails[k].c1, batch.c2[k]})
                                     : core + Curve{u, u, u};
        batch.vdw[k] = curve.value;

        const double inverse = 1 / r;
        if constexpr (level >= Derivatives::First) batch.pull[k] = (batch.slope[k] + curve.slope) * inverse;
        if constexpr (level == Derivatives::Second) {
            batch.stiffness[k] = (batch.curvature[k] + curve.curvature - batch.pull[k]) * inverse * inverse;
        }
    }
}

template <VdwForm form, Derivatives level>
PairEnergy evaluate(Batch& batch, const PairModel& model) {
    if (model.coulomb.hasCutoff()) {
        evaluateCharges<level>(batch, model, model.coulomb);
    } else {
        evaluateCharges<level>(batch, model,
                               [&](double r, double qq) { return coulomb(r + model.coulomb.buffer, qq); });
    }
    if (chooseVdwCurves(batch, model)) {
        gatherTails(batch, model);
        evaluateVdw<form, level, true>(batch);
    } else {
        evaluateVdw<form, level, false>(batch);
    }

    const int count = batch.paddedCount();
    double electrostatic = 0, vdw = 0;
#pragma omp simd reduction(+ : electrostatic, vdw)
    for (int k = 0; k < count; ++k) {
        electrostatic += batch.electrostatic[k];
        vdw += batch.vdw[k];
    }
    return {electrostatic, vdw};
}

void scatterGradient(const Batch& batch, PairSink sink, std::span<Vec3> gradient) {
    std::size_t k = 0;
    for (const auto [i, end] : std::span(batch.rows).first(batch.nRows)) {
        Vec3 sum;
        for (; k < end; ++k) {
            const Vec3 pull = batch.pull[k] * batch.separation(k);
            sum += pull;
            if (!sink.rowAtomOnly) gradient[batch.j[k]] -= pull;
        }
        gradient[i] += sum;
    }
}

void scatterBlocks(const Batch& batch, SparseHessian& hessian) {
    std::size_t k = 0;
    for (const auto [i, end] : std::span(batch.rows).first(batch.nRows)) {
        int place = hessian.hessRowStart[i];
        const int lastPlace = hessian.hessRowStart[i + 1] - 1;
        Mat3 sum;
        for (; k < end; ++k) {
            const auto j = static_cast<int>(batch.j[k]);
            const Mat3 block = batch.block(k);
            sum += block;
            hessian.ownBlock(j) += block;
            while (place < lastPlace && hessian.hessColumns[place] < j) ++place;
            if (hessian.hessColumns[place] == j) hessian.hessValues[place] -= block;
        }
        hessian.ownBlock(i) += sum;
    }
}

void scatterDiagonal(const Batch& batch, PairSink sink, std::span<Mat3> diagonal) {
    std::size_t k = 0;
    for (const auto [i, end] : std::span(batch.rows).first(batch.nRows)) {
        Mat3 sum;
        for (; k < end; ++k) {
            const Mat3 block = batch.block(k);
            sum += block;
            if (!sink.rowAtomOnly) diagonal[batch.j[k]] += block;
        }
        diagonal[i] += sum;
    }
}

void storeInTiles(const Batch& batch, PairTiles& tiles, std::size_t firstPlace) {
    for (int k = 0; k < batch.count; ++k) {
        double* const values = tiles.valuesOf(firstPlace + batch.first + k);
        values[0] = batch.stiffness[k];
        values[nLanes] = batch.pull[k];
    }
}

void scatterSecondDerivatives(const Batch& batch, PairSink sink, SparseHessian& hessian) {
    switch (sink.storage) {
    case PairStorage::Blocks: return scatterBlocks(batch, hessian);
    case PairStorage::DiagonalOnly: return scatterDiagonal(batch, sink, hessian.nbDiagBlocks);
    case PairStorage::Tiles:
        storeInTiles(batch, *sink.tiles, sink.firstPlace);
        return scatterDiagonal(batch, sink, hessian.tiled.diagonalBlocks);
    }
}

template <VdwForm form, Derivatives level>
PairEnergy sumPairs(std::span<const uint32_t> keys, const PairModel model, PairSink sink, const Evaluation& at) {
    PairEnergy energy;
    Batch batch;
    for (batch.first = 0; batch.first < keys.size(); batch.first += batch.count) {
        gather(batch, keys.subspan(batch.first), model, at.xyz);
        if (model.box.periodic()) takeNearestImages(batch, model.box);
        energy += evaluate<form, level>(batch, model);
        if constexpr (level >= Derivatives::First) scatterGradient(batch, sink, at.gradient);
        if constexpr (level == Derivatives::Second) scatterSecondDerivatives(batch, sink, at.hessian);
    }
    return energy;
}

/// MMFF94: buffered Coulomb and buffered 14-7.
QLMIN_VECTORISED PairEnergy calcNonbondedMMFF(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                                              const Evaluation& at) {
    return withDerivatives(at.level,
                           [&](auto level) { return sumPairs<VdwForm::Buffered147, level>(keys, model, sink, at); });
}

/// CHARMM and MMFFUB: plain Coulomb and 6-12.
QLMIN_VECTORISED PairEnergy calcNonbondedLJ(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                                            const Evaluation& at) {
    return withDerivatives(at.level,
                           [&](auto level) { return sumPairs<VdwForm::LennardJones, level>(keys, model, sink, at); });
}

/// SYBYL and X, whose models have no charges: 6-12 alone, with a larger least distance.
PairEnergy calcVdwLJ(std::span<const uint32_t> keys, PairModel model, PairSink sink, const Evaluation& at) {
    model.distanceOffset = 1e-10;
    return calcNonbondedLJ(keys, model, sink, at);
}

}  // namespace

PairModel pairModelOf(const FFContext& ctx, ForceField field) {
    const NonbondedRanges& ranges = ctx.nonbondedRanges;
    const bool buffered = field == ForceField::Mmff94;
    const bool hasCharges = buffered || hasPlainCoulomb(field);
    return {.field = field,
            .parameters = ctx.nonbonded,
            .charges = hasCharges ? std::span(ctx.nonbonded.charges) : std::span<const double>(),
            .coulomb = {buffered ? coulombBuffer : 0, ranges.farElect, ranges.farElect2, ctx.chargeSmoothing},
            .vdwOn = ranges.vdw,
            .vdwOff = ranges.vdw2,
            .box = PeriodicBox(ctx)};
}

PairEnergy calcNonbondedPairs(std::span<const uint32_t> keys, const PairModel& model, PairSink sink,
                              const Evaluation& at) {
    if (keys.empty()) return {};
    if (model.field == ForceField::Mmff94) return calcNonbondedMMFF(keys, model, sink, at);
    return hasPlainCoulomb(model.field) ? calcNonbondedLJ(keys, model, sink, at) : calcVdwLJ(keys, model, sink, at);
}

}  // namespace qlmin
