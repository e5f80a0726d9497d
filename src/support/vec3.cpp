// Measured angles. They go through atan2, which unlike acos keeps its digits near 0 and π.
#include "support/vec3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlmin {
namespace {

Vec3 normalised(Vec3 v) {
    vecNormalize(v);
    return v;
}

Vec3 unitNormal(Vec3 a, Vec3 b) { return normalised(vecCross(normalised(a), normalised(b))); }

Mat3 timesPowerOfTwo(const Mat3& a, int exponent) {
    // A product with a power of two is rounded as ldexp rounds it, and takes a fraction of its time; only the powers
    // beyond the normal range need ldexp itself.
    if (std::abs(exponent) > 1000) {
        const auto row = [exponent](Vec3 v) {
            return Vec3{std::ldexp(v.x, exponent), std::ldexp(v.y, exponent), std::ldexp(v.z, exponent)};
        };
        return {row(a.x), row(a.y), row(a.z)};
    }
    return std::ldexp(1.0, exponent) * a;
}

/// The positive part of a matrix whose entries are of order 1.
Mat3 positivePartOfScaled(const Mat3& a) {
    // The eigenvalues in closed form (Smith, Commun. ACM 4, 168 (1961)); the eigenvalue of the lone sign is simple, and
    // its projector is the product of the other two factors of the characteristic polynomial. Beside a double
    // eigenvalue the closed form is good to about √ε of the spread.
    const double mean = trace(a) / 3;
    const Mat3 centred = a - scaledIdentity(mean);
    const double spread = std::sqrt((square(centred.x.x) + square(centred.y.y) + square(centred.z.z) +
                                     2 * (square(a.x.y) + square(a.x.z) + square(a.y.z))) /
                                    6);
    if (spread <= 1e-14 * std::abs(mean)) return mean > 0 ? a : Mat3{};
    const Mat3 b = (1 / spread) * centred;
    const double angle = std::acos(std::clamp(0.5 * vecDot(b.x, vecCross(b.y, b.z)), -1.0, 1.0)) / 3;
    const double largest = mean + 2 * spread * std::cos(angle);
    const double smallest = mean + 2 * spread * std::cos(angle + 2 * std::numbers::pi / 3);
    const double middle = 3 * mean - largest - smallest;
    if (smallest >= 0) return a;
    if (largest <= 0) return Mat3{};
    const auto projector = [&](double own, double other, double third) {
        return (1 / ((own - other) * (own - third))) * ((a - scaledIdentity(other)) * (a - scaledIdentity(third)));
    };
    return middle >= 0 ? a - smallest * projector(smallest, middle, largest)
                       : largest * projector(largest, smallest, middle);
}

}  // namespace

bool vecNormalize(Vec3& v) {
    // A long vector is scaled down first, so that its square cannot overflow.
    const double largest = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    if (largest > 1000) v = v / largest;
    const double length = vecLength(v);
    const bool hasDirection = length >= 1e-12;
    v = hasDirection ? v / length : Vec3();
    return hasDirection;
}

double vecAngle(Vec3 a, Vec3 b) {
    vecNormalize(a);
    vecNormalize(b);
    return std::atan2(vecLength(vecCross(a, b)), vecDot(a, b));
}

double bondAngle(Vec3 p, Vec3 q, Vec3 r) { return vecAngle(p - q, r - q); }

double dihedralAngle(Vec3 p, Vec3 q, Vec3 r, Vec3 s) {
    const Vec3 first = unitNormal(p - q, r - q);
    const Vec3 second = unitNormal(q - r, s - r);
    const Vec3 turn = vecCross(first, second);
    const double magnitude = std::atan2(vecLength(turn), vecDot(first, second));
    return vecDot(turn, r - q) >= 0 ? magnitude : -magnitude;
}

Mat3 positivePart(const Mat3& a) {
    // The closed form squares the entries and multiplies them in pairs, which overflows above about 1e154 and loses its
    // digits below about 1e-154. The positive part scales with the matrix, so it is taken of a copy whose largest
    // entry lies in [0.5, 1), scaled by a power of two, which loses no digit. A matrix that is not finite is passed on.
    double largest = 0;
    for (const Vec3& row : {a.x, a.y, a.z}) {
        largest = std::max({largest, std::abs(row.x), std::abs(row.y), std::abs(row.z)});
    }
    if (largest == 0 || !std::isfinite(largest)) return a;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return timesPowerOfTwo(positivePartOfScaled(timesPowerOfTwo(a, -exponent)), exponent);
}

}  // namespace qlmin
