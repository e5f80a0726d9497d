// Measured angles. They go through atan2, which unlike acos keeps its digits near 0 and π.
#include "support/vec3.h"

#include <algorithm>

namespace qlmin {
namespace {

Vec3 normalised(Vec3 v) {
    vecNormalize(v);
    return v;
}

Vec3 unitNormal(Vec3 a, Vec3 b) { return normalised(vecCross(normalised(a), normalised(b))); }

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

}  // namespace qlmin
