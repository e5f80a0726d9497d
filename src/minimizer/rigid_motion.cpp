/*
 * Takes the mean shift and the best-fitting rotation out of a set of atom vectors, and moves
 * geometries to their centroid. The body must be built from the same positions that are later
 * passed to the projection, since the lever arms are measured from its centre. It needs at least
 * one point, because a mean divides by the count.
 */
#include "minimizer/rigid_motion.h"

#include <numeric>

#include "support/lapack.h"

namespace qlmin {
namespace {

Vec3 sumOf(std::span<const Vec3> vectors) { return std::accumulate(vectors.begin(), vectors.end(), Vec3{}); }
Vec3 meanOf(std::span<const Vec3> vectors) { return sumOf(vectors) / static_cast<double>(vectors.size()); }

}  // namespace

RigidBody rigidBodyOf(std::span<const Vec3> x, bool turnsFreely) {
    RigidBody body{meanOf(x), {}, turnsFreely};
    if (!turnsFreely) return body;
    // A centre within 1e-6 of the origin counts as the origin.
    if (squaredLength(body.centre) < 1e-12) body.centre = {};
    body.inertia = inertiaOf(x, body.centre);
    return body;
}

void projectRigidMotion(const RigidBody& body, std::span<const Vec3> x, std::span<Vec3> v) {
    const Vec3 drift = meanOf(v);
    if (!body.turnsFreely) {
        for (Vec3& move : v) move -= drift;
        return;
    }
    Vec3 omega;
    for (std::size_t i = 0; i < v.size(); ++i) omega += vecCross(x[i] - body.centre, v[i] - drift);
    // The solve turns the angular momentum into an angular velocity in place.
    if (!solveLinear(body.inertia, {&omega, 1})) omega = {};

    // The cross product has the arm first, which gives the rotation its minus sign, so adding it
    // removes the turn.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += vecCross(x[i] - body.centre, omega) - drift;
    if (squaredLength(sumOf(v)) > 1e-6) {
        const Vec3 rest = meanOf(v);
        for (Vec3& move : v) move -= rest;
    }
}

Vec3 centerCoordinates(std::span<Vec3> xyz) {
    Vec3 offset;
    // The second pass removes the rounding error of the first.
    for (int pass = 0; pass < 2 && squaredLength(sumOf(xyz)) > 1e-30; ++pass) {
        const Vec3 centroid = meanOf(xyz);
        offset += centroid;
        for (Vec3& point : xyz) point -= centroid;
    }
    return offset;
}

}  // namespace qlmin
