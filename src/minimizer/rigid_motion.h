// Removes overall translation and rotation, which cost a free molecule no energy, from a direction or a geometry.
#pragma once

#include <span>

#include "support/vec3.h"

namespace qlmin {

/// Of points that all weigh the same.
struct RigidBody {
    Vec3 centre;
    Mat3 inertia;
    bool turnsFreely = true;  ///< not in a periodic box, whose images stay where they are
};

RigidBody rigidBodyOf(std::span<const Vec3> x, bool turnsFreely = true);

/// Of a body that cannot turn freely, or whose inertia is singular, only the translation is removed.
void projectRigidMotion(const RigidBody& body, std::span<const Vec3> x, std::span<Vec3> v);

/// Moves the centroid to the origin and returns where it was.
Vec3 centerCoordinates(std::span<Vec3> xyz);

}  // namespace qlmin
