/*
 * Measures a step by the lengths of atom vectors and by how far distances, angles and torsions
 * have moved since the last record. Two buffers in the context's history take turns: the new
 * record is written into one while the other is read for comparison. Values are matched by
 * position alone, so the terms must be visited in the same order every time. Coordinates and bond
 * cache must both belong to the evaluation being recorded.
 */
#include "minimizer/step_stats.h"

#include <cmath>
#include <numbers>

#include "support/constants.h"
#include "support/spread.h"

namespace qlmin {
namespace {

/// Writes a record value by value while there is room, and tallies how each differs from the previous record.
class Recorder {
public:
    Recorder(std::span<double> record, std::span<const double> previous) : record_(record), previous_(previous) {}

    bool full() const { return position_ == record_.size(); }
    void distance(double r) { distances_.addSquare(store(r)); }
    void angle(double cosine) {
        const double change = store(cosine);
        // Works on squares of cosine changes: a change of 1.2 gives 1.44, which is counted as 0.99
        // and so as a change of about 0.995. This keeps the later arcsine within its range.
        angles_.addSquare(change > 1 ? 0.99 : change);
    }
    void torsion(double cosine) {
        const double change = store(cosine);
        torsions_.addSquare(change > 2 ? 1.5 : change);
    }
    // Tallies the term as unchanged but takes no place in the record.
    void skipAngle() {
        distances_.addSquare(0);
        angles_.addSquare(0);
    }
    GeometryChange change() const {
        return {{distances_.largest(), distances_.rms()}, inDegrees(angles_), inDegrees(torsions_)};
    }

private:
    double store(double value) {
        // Once the record is full, further values are dropped and count as no change.
        if (full()) return 0;
        const double change = previous_.empty() ? 0 : square(value - previous_[position_]);
        record_[position_++] = value;
        return change;
    }

    static ChangeStats inDegrees(const Spread& cosines) {
        const auto degrees = [](double x) {
            // Treats a difference of cosines as a sine. Beyond 1, where the arcsine has no value,
            // it goes on from a right angle: 0.5 gives 0.524 radians, and 1.2 gives 0.201 + 1.571
            // = 1.772. Both branches meet at 1.
            return termDegreesPerRadian * (x < 1 ? std::asin(x) : std::asin(x - 1) + std::numbers::pi / 2);
        };
        return {degrees(cosines.largest()), degrees(cosines.rms())};
    }

    std::span<double> record_;
    std::span<const double> previous_;
    std::size_t position_ = 0;
    Spread distances_, angles_, torsions_;
};

double inverseLength(const FFContext& ctx, int bond, Vec3 arm) {
    return bond == noBond ? 1 / vecLength(arm) : ctx.energy.bondCache[bond].inverse;
}

void recordAngle(Recorder& recorder, const FFContext& ctx, const Angle& angle) {
    if (angle.i < 0 || angle.k < 0) return recorder.skipAngle();
    const auto& xyz = ctx.variables.fullCoords;
    const Vec3 u = xyz[angle.i] - xyz[angle.j];
    const Vec3 w = xyz[angle.k] - xyz[angle.j];
    recorder.angle(vecDot(u, w) * inverseLength(ctx, angle.bondIJ, u) * inverseLength(ctx, angle.bondJK, w));
    // Both arms start at atom j, so the distance between their ends is that between atoms i and k.
    recorder.distance(pointDistance(u, w));
}

/// The cosine, faded to 0 as an angle of the torsion becomes linear and leaves it undefined.
double torsionValue(const FFContext& ctx, const Dihedral& torsion) {
    const auto& xyz = ctx.variables.fullCoords;
    const Vec3 a = xyz[torsion.i] - xyz[torsion.j];
    const Vec3 b = xyz[torsion.j] - xyz[torsion.k];
    const Vec3 c = xyz[torsion.l] - xyz[torsion.k];
    const Vec3 p = vecCross(a, b);
    const Vec3 r = vecCross(c, b);
    const double normals = squaredLength(p) * squaredLength(r);
    // Works out to |a|·|b|²·|c| times the squared sines of both angles, so it goes to 0 when
    // either becomes linear.
    const double q = normals * square(inverseLength(ctx, torsion.bondJK, b)) * inverseLength(ctx, torsion.bondIJ, a) *
                     inverseLength(ctx, torsion.bondKL, c);
    // Written as a negation so that a NaN, as from two atoms in one place, also gives 0.
    if (!(q > 0)) return 0;
    return (q < 0.01 ? 1e6 * q * q * q : vecDot(p, r)) / std::sqrt(normals);
}

}  // namespace

VectorStats gradientStats(std::span<const Vec3> vectors) {
    Spread lengths;
    for (const Vec3 vector : vectors) lengths.addSquare(squaredLength(vector));
    return {std::sqrt(lengths.sumOfSquares), lengths.largest(), lengths.rms()};
}

GeometryChange geometryChangeStats(FFContext& ctx) {
    GeometryHistory& history = ctx.history;
    for (auto& buffer : history.geomHistory) buffer.resize(history.geomHistorySize);
    std::span<const double> previous;
    // Must be taken before the index moves on. A negative index means that there is no record yet;
    // after that it runs 0, 1, 0.
    if (history.geomHistoryCurrent >= 0) previous = history.geomHistory[history.geomHistoryCurrent];
    history.geomHistoryCurrent = history.geomHistoryCurrent == 0 ? 1 : 0;
    Recorder recorder(history.geomHistory[history.geomHistoryCurrent], previous);

    const ValenceTerms& terms = ctx.terms;
    for (int bond = 0; bond < terms.nForceFieldBonds(); ++bond) recorder.distance(ctx.energy.bondCache[bond].r);
    for (const Angle& angle : terms.mmffAngleAtoms) recordAngle(recorder, ctx, angle);
    for (const Angle& angle : terms.angleAtoms) recordAngle(recorder, ctx, angle);
    for (const Angle& angle : terms.fourierAngleAtoms) recordAngle(recorder, ctx, angle);
    for (const Dihedral& torsion : terms.bondTorsions) recorder.torsion(torsionValue(ctx, torsion));
    const auto& xyz = ctx.variables.fullCoords;
    forEachPair(ctx.pairs.touchPairs, [&](int low, int high) {
        // Touching pairs get whatever room the valence terms leave. Those that do not fit are left
        // out of the tally altogether, so they do not dilute the rms.
        if (!recorder.full()) recorder.distance(pointDistance(xyz[low], xyz[high]));
    });
    return recorder.change();
}

}  // namespace qlmin
