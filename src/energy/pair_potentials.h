// The non-bonded energy of two atoms as a function of their distance.
#pragma once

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

}  // namespace qlmin
