// The non-bonded energy of two atoms as a function of their distance.
#pragma once

#include <limits>

#include "context/nonbonded.h"
#include "energy/evaluation.h"

namespace qlmin {

/// Halgren, J. Am. Chem. Soc. 114, 7827 (1992).
inline Curve buffered147(double r, double rStar, double eps) {
    const auto seventh = [](double x) { return square(square(x) * x) * x; };
    const double rStar7 = seventh(rStar);
    const double r5 = square(square(r)) * r;
    const double r6 = r5 * r;
    const double w = 1 / (r + 0.07 * rStar);
    const double v = 1 / (r6 * r + 0.12 * rStar7);
    const double repulsion = 1.12 * rStar7 * v;
    const double t = repulsion - 2;
    const double scale = eps * 1.605781476 * rStar7 * seventh(w);  // 1.07⁷
    return {scale * t, -7 * scale * (w * t + repulsion * r6 * v),
            14 * scale * (4 * w * w * t + repulsion * r5 * (7 * r * (w + r6 * v) - 3) * v)};
}

inline Curve lennardJones(double r, double rStar, double eps) {
    const double inverse = 1 / r;
    const double s = square(square(rStar * inverse) * rStar * inverse);
    return {eps * s * (s - 2), -12 * eps * s * (s - 1) * inverse, 12 * eps * s * (13 * s - 7) * inverse * inverse};
}

/// The tail that takes either curve to zero; u is the distance that is left to the cutoff.
inline Curve switchedVdw(double u, VdwSwitchCoeffs c) {
    const double scale = c.c0 * u;
    const double c1u = c.c1 * u;
    const double c2u = c.c2 * u;
    return {-scale * u * u * (1 + c1u * (1 + c2u)), scale * u * (3 + c1u * (4 + 5 * c2u)),
            -scale * (6 + c1u * (12 + 20 * c2u))};
}

/// MMFF94 adds this to the distance of two charges, in Å.
inline constexpr double coulombBuffer = 0.05;
/// Added to every distance, so that coincident atoms have a finite energy.
inline constexpr double leastDistance = 1e-16;

/// `qq` is the product of the charges and Coulomb's constant; `rho` their distance, with its buffer.
inline Curve coulomb(double rho, double qq) {
    const double inverse = 1 / rho;
    const double energy = qq * inverse;
    return {energy, -energy * inverse, 2 * energy * inverse * inverse};
}

/// Coulomb's law, shifted and bent to vanish at a cutoff. As constructed it is the plain law.
struct SmoothedCoulomb {
    double buffer = 0;
    double on = std::numeric_limits<double>::infinity();
    double off = std::numeric_limits<double>::infinity();
    ChargeSmoothing smoothing;

    bool hasCutoff() const { return smoothing.C != 0; }

    Curve operator()(double r, double qq) const {
        const double q = r > off ? 0 : qq;
        const double x = r > on ? r - on : 0;
        const double scale = q * smoothing.A * x;
        const double bx = smoothing.B * x;
        return coulomb(r + buffer, q) +
               Curve{scale * x * x * (1 + bx) - smoothing.C * q, scale * x * (3 + 4 * bx), scale * (6 + 12 * bx)};
    }
};

}  // namespace qlmin
