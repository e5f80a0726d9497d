// Names a finite group from its exact matrices, and finds its standard orientation.
#pragma once

#include "symmetry/operation.h"

namespace qlsym {

PointGroup classify(const Group& group);

/// The rows are the standard x, y and z axes. z is the principal axis, or the normal of the only mirror plane; a
/// twofold axis at right angles to it, else the normal of a vertical plane, is x or y. The cubic and icosahedral
/// groups have three twofold axes (O and Oh: fourfold) as x, y and z. Of all such frames this one turns least.
Mat3 standardAxes(PointGroup name, const Group& group);

/// The frame that turns least among those whose z axis lies on the line of a unit vector.
Mat3 axesAlong(Vec3 line);

/// Expresses the matrices in a frame, with exact zeros and ones where they belong.
void changeFrame(Group& group, const Mat3& axes);

}  // namespace qlsym
