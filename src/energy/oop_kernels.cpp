// The out-of-plane terms of trivalent centres, both differentiated through the height of an atom above a plane.
#include <algorithm>
#include <cmath>

#include "energy/chain_rule.h"
#include "energy/valence_kernels.h"
#include "platform/vectorise.h"
#include "support/constants.h"

namespace qlmin {
namespace {

/// The height of arm e above the plane of arms f and g; 0, without derivatives, when they span none.
template <Derivatives level>
Jet<3, level> heightAbovePlane(Vec3 e, Vec3 f, Vec3 g) {
    const Vec3 normal = vecCross(f, g);
    const double area2 = squaredLength(normal);
    const double inverseArea = area2 > 1e-32 ? 1 / std::sqrt(area2) : 0;
    const Vec3 n = inverseArea * normal;
    Jet<3, level> height{vecDot(n, e)};
    if constexpr (level >= Derivatives::First) {
        // With the basis dual to f and g, e = alpha f + beta g + height n.
        const Vec3 dualF = inverseArea * vecCross(g, n);
        const Vec3 dualG = inverseArea * vecCross(n, f);
        const double alpha = vecDot(e, dualF);
        const double beta = vecDot(e, dualG);
        height.first = {n, -alpha * n, -beta * n};
        if constexpr (level == Derivatives::Second) {
            const Mat3 lift = outer(height.value * n, n);
            height.second(0, 1) = outer(-dualF, n);
            height.second(0, 2) = outer(-dualG, n);
            height.second(1, 1) = symmetricOuter(alpha * n, dualF) - squaredLength(dualF) * lift;
            height.second(2, 2) = symmetricOuter(beta * n, dualG) - squaredLength(dualG) * lift;
            height.second(1, 2) = outer(beta * n, dualF) + outer(dualG, alpha * n) - vecDot(dualF, dualG) * lift;
        }
    }
    return height;
}

/// In degrees, as a function of its sine.
inline Curve wilsonAngle(double sine) {
    const double s = std::clamp(sine, -1.0, 1.0);
    const double slope = arcSlope(s);
    return termDegreesPerRadian * Curve{std::asin(s), slope, s * slope * slope * slope};
}

/// ½kχ² for the angle χ between arm e and the plane of f and g; Halgren, J. Comput. Chem. 17, 490 (1996), eq. 6.
template <Derivatives level>
Jet<3, level> wilsonEnergy(double k, const Arm& e, Vec3 f, Vec3 g) {
    const auto height = heightAbovePlane<level>(e.d, f, g);
    const double s = height.value * e.inverse;
    auto sine = chain({s, e.inverse, 0}, height);
    addLengthDependence<0>(sine, height, e, {-s * e.inverse, 2 * s * square(e.inverse), -square(e.inverse)});
    const Curve chi = wilsonAngle(s);
    return chain(chain(harmonic(k, chi.value), chi), sine);
}

}  // namespace

QLMIN_VECTORISED double calcOopWilson(std::span<const OopTerm> centres, const BondCache& lengths,
                                      const Evaluation& at) {
    return sumTerms(centres, at.level, [&](auto level, const OopTerm& term) {
        const Vec3 centre = at.xyz[term.j];
        const std::array atoms{term.l, term.i, term.k};
        const std::array arms{armAlong(at.xyz[term.l] - centre, term.bondJL, lengths),
                              armAlong(at.xyz[term.i] - centre, term.bondJI, lengths),
                              armAlong(at.xyz[term.k] - centre, term.bondJK, lengths)};
        double sum = 0;
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            const int g = (e + 2) % 3;
            const auto energy = wilsonEnergy<level>(2 * mmffBendUnit * term.oopK, arms[e], arms[f].d, arms[g].d);
            sum += addTerm(energy, term.j, {atoms[e], atoms[f], atoms[g]}, at);
        }
        return sum;
    });
}

double calcOopDist(std::span<const OopTerm> centres, const Evaluation& at) {
    return sumTerms(centres, at.level, [&](auto level, const OopTerm& term) {
        const Vec3 hub = at.xyz[term.i];
        const auto height = heightAbovePlane<level>(at.xyz[term.j] - hub, at.xyz[term.k] - hub, at.xyz[term.l] - hub);
        return addTerm(chain(harmonic(2 * term.oopK, height.value), height), term.i, {term.j, term.k, term.l}, at);
    });
}

}  // namespace qlmin
