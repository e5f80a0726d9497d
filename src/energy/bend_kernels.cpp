// Angle bends and MMFF94's stretch-bend coupling, all differentiated through the cosine of the angle.
// Equation numbers are those of Halgren, J. Comput. Chem. 17, 490 (1996).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "energy/chain_rule.h"
#include "energy/valence_kernels.h"
#include "platform/vectorise.h"
#include "support/constants.h"

namespace qlmin {
namespace {

constexpr double harmonicBendUnit = 0.021922;  // md·Å/rad² to kcal/mol/deg², halved
constexpr double stretchBendUnit = 2.5121;     // md/rad to kcal/mol/Å/deg

struct AngleArms {
    Arm a, b;
};

AngleArms armsOf(const Angle& angle, const BondCache& lengths, std::span<const Vec3> xyz) {
    return {armAlong(xyz[angle.i] - xyz[angle.j], angle.bondIJ, lengths),
            armAlong(xyz[angle.k] - xyz[angle.j], angle.bondJK, lengths)};
}

template <Derivatives level>
Jet<2, level> cosineOf(const AngleArms& arms) {
    const double inverseA = arms.a.inverse;
    const double inverseB = arms.b.inverse;
    const Vec3 u = inverseA * arms.a.d;
    const Vec3 v = inverseB * arms.b.d;
    const double c = vecDot(u, v);
    Jet<2, level> cosine{c};
    if constexpr (level >= Derivatives::First) cosine.first = {inverseA * (v - c * u), inverseB * (u - c * v)};
    if constexpr (level == Derivatives::Second) {
        const Mat3 acrossU = scaledIdentity(1) - outer(u, u);
        const Mat3 acrossV = scaledIdentity(1) - outer(v, v);
        cosine.second(0, 0) = -c * square(inverseA) * acrossU - symmetricOuter(inverseA * u, cosine.first[0]);
        cosine.second(1, 1) = -c * square(inverseB) * acrossV - symmetricOuter(inverseB * v, cosine.first[1]);
        cosine.second(0, 1) = inverseA * inverseB * acrossU - outer(cosine.first[0], inverseB * v);
    }
    return cosine;
}

/// θ - θ0 in degrees, as a function of cos θ. An angle that is exactly straight has no direction in which to bend.
inline Curve angleDeviation(double cosine, double theta0) {
    const double c = std::clamp(cosine, -1.0, 1.0);
    const double slope = c * c == 1 ? 0 : -arcSlope(c);
    return termDegreesPerRadian * Curve{std::acos(c) - theta0, slope, c * slope * slope * slope};
}

/// Eq. 3, with the cubic constant -0.4/rad; d in degrees.
constexpr Curve cubicBend(double k, double d) {
    constexpr double cubic = -0.006981317007977318;
    return {k * d * d * (1 + cubic * d), k * d * (2 + 3 * cubic * d), k * (2 + 6 * cubic * d)};
}

/// As a function of cos θ.
Curve harmonicBend(const HarmonicAngleTerm& term, double cosine) {
    const double k = 2 * harmonicBendUnit * term.ka;
    const Curve deviation = angleDeviation(cosine, term.theta0);
    const Curve energy = chain(harmonic(k, deviation.value), deviation);

    // At rest in a straight line the arc cosine is singular but the energy is not: (π - θ)² tends to 2 (1 + cos θ).
    const bool restsStraight = 1 + cosine < arcGuard && std::abs(term.theta0 - std::numbers::pi) < 1e-6;
    const double stiffness = k * square(termDegreesPerRadian);
    return restsStraight ? Curve{energy.value, stiffness, stiffness / 3} : energy;
}

/// C0 + C1·c + C2·cos 2θ, as 2·C2·(c - c*)² plus its value at c* = -C1 / (4·C2). Summed term by term, the well of a
/// stiffened angle constraint lost its digits near the bottom, where K·C0 and K·C2 cancel: its energy came in steps of
/// 1e-9 kcal/mol, and the line search could no longer see the descent that the gradient promised.
constexpr Curve quadraticPart(const FourierAngleTerm& term, double c) {
    if (term.C2 == 0) return {term.C0 + term.C1 * c, term.C1, 0};
    const double bottom = -term.C1 / (4 * term.C2), apart = c - bottom;
    const double least = term.C0 - term.C2 - term.C1 * term.C1 / (8 * term.C2);
    return {2 * term.C2 * apart * apart + least, 4 * term.C2 * apart, 4 * term.C2};
}

/// As a function of c = cos θ. The cubic part keeps the square-planar form, C3 > 0, from folding to 0°.
constexpr Curve cosineSeries(const FourierAngleTerm& term, double c) {
    const double cos2 = 2 * c * c - 1;
    const double cubic = term.C3 > 0 && c >= 0 ? 5 * term.C3 : 0;
    const Curve quadratic = quadraticPart(term, c);
    return kcalPerMdyneAngstrom * term.K *
           Curve{quadratic.value - term.C3 * cos2 * cos2 + cubic * c * c * c,
                 quadratic.slope - 8 * term.C3 * cos2 * c + 3 * cubic * c * c,
                 quadratic.curvature - 8 * term.C3 * (6 * c * c - 1) + 6 * cubic * c};
}

/// The bend and the stretch-bend, eq. 5.
template <Derivatives level>
[[gnu::flatten]] BendEnergy calcBentAngles(const ValenceTerms& terms, const BondCache& lengths, const Evaluation& at) {
    BendEnergy sum;
    for (const MmffAngleTerm& term : terms.mmffAngleAtoms) {
        if (term.ka <= 0) continue;
        const AngleArms arms = armsOf(term, lengths, at.xyz);
        const auto cosine = cosineOf<level>(arms);
        const Curve delta = angleDeviation(cosine.value, term.theta0);

        const double kA = stretchBendUnit * term.kbaIJK;
        const double kB = stretchBendUnit * term.kbaKJI;
        const double strain = kA * (arms.a.r - terms.bondAtoms[term.bondIJ].bondR0) +
                              kB * (arms.b.r - terms.bondAtoms[term.bondJK].bondR0);
        const Curve bend = cubicBend(mmffBendUnit * term.ka, delta.value);
        const Curve stretchBend{strain * delta.value, strain, 0};

        auto energy = chain(chain(bend + stretchBend, delta), cosine);
        addLengthDependence<0>(energy, cosine, arms.a, {kA * delta.value, 0, kA * delta.slope});
        addLengthDependence<1>(energy, cosine, arms.b, {kB * delta.value, 0, kB * delta.slope});
        addTerm(energy, term.j, {term.i, term.k}, at);
        sum.bend += bend.value;
        sum.stretchBend += stretchBend.value;
    }
    return sum;
}

/// Eq. 4.
double calcLinearAngles(std::span<const MmffAngleTerm> angles, const BondCache& lengths, const Evaluation& at) {
    return sumTerms(angles, at.level, [&](auto level, const MmffAngleTerm& term) {
        const auto cosine = cosineOf<level>(armsOf(term, lengths, at.xyz));
        const double k = kcalPerMdyneAngstrom * term.ka;
        return addTerm(chain({k * (1 + cosine.value), k, 0}, cosine), term.j, {term.i, term.k}, at);
    });
}

/// `addTerm` for arms that end at the centroids of groups of atoms.
template <Derivatives level>
double addCentroidTerm(const Jet<2, level>& energy, int hub, std::array<std::span<const int>, 2> ends,
                       const Evaluation& at) {
    // Calls visit(atom, ∂arm/∂x_atom) for the atoms that move an arm.
    const auto forEachMover = [&](int arm, auto&& visit) {
        visit(hub, -1.0);
        for (const int atom : ends[arm]) visit(atom, 1.0 / static_cast<double>(ends[arm].size()));
    };
    if constexpr (level >= Derivatives::First) {
        for (const int arm : {0, 1}) {
            forEachMover(arm, [&](int atom, double weight) { at.gradient[atom] += weight * energy.first[arm]; });
        }
    }
    if constexpr (level == Derivatives::Second) {
        const auto couple = [&](int armA, int armB, const Mat3& block) {
            forEachMover(armA, [&](int a, double weightA) {
                forEachMover(armB,
                             [&](int b, double weightB) { at.hessian.addCoupling(a, b, weightA * weightB * block); });
            });
        };
        couple(0, 1, energy.second(0, 1));
        // Half, as within one arm every pair is met in both orders.
        for (const int arm : {0, 1}) couple(arm, arm, 0.5 * energy.second(arm, arm));
    }
    return energy.value;
}

}  // namespace

QLMIN_VECTORISED BendEnergy calcBendMMFF(const ValenceTerms& terms, const BondCache& lengths, const Evaluation& at) {
    BendEnergy sum = withDerivatives(at.level, [&](auto level) { return calcBentAngles<level>(terms, lengths, at); });
    sum.bend += calcLinearAngles(terms.linearAngleAtoms, lengths, at);
    return sum;
}

double calcBendHarmonic(std::span<const HarmonicAngleTerm> angles, const BondCache& lengths, const Evaluation& at) {
    return sumTerms(angles, at.level, [&](auto level, const HarmonicAngleTerm& term) {
        if (term.ka == 0) return 0.0;
        const auto cosine = cosineOf<level>(armsOf(term, lengths, at.xyz));
        return addTerm(chain(harmonicBend(term, cosine.value), cosine), term.j, {term.i, term.k}, at);
    });
}

double calcBendFourier(std::span<const FourierAngleTerm> angles, std::span<const LigandPoint> points,
                       const BondCache& lengths, const Evaluation& at) {
    return sumTerms(angles, at.level, [&](auto level, const FourierAngleTerm& term) {
        if (term.K <= 0) return 0.0;
        const auto armTo = [&](int end, int bond) {
            return armAlong(centroidOf(atomsOfEnd(end, points), at.xyz) - at.xyz[term.j], end < 0 ? noBond : bond,
                            lengths);
        };
        const auto cosine = cosineOf<level>({armTo(term.i, term.bondIJ), armTo(term.k, term.bondJK)});
        return addCentroidTerm(chain(cosineSeries(term, cosine.value), cosine), term.j,
                               {atomsOfEnd(term.i, points), atomsOfEnd(term.k, points)}, at);
    });
}

}  // namespace qlmin
