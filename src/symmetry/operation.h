// A symmetry operation, and what a group of them does to a molecule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/vec3.h"
#include "symmetry/point_group.h"

namespace qlsym {

using qlmin::Mat3;
using qlmin::Vec3;
using Positions = std::vector<Vec3>;

inline constexpr Mat3 identity = qlmin::scaledIdentity(1);

/// Operations turn about the origin of these positions.
struct Atoms {
    std::span<const int32_t> elements;
    std::span<const Vec3> positions;

    int count() const { return static_cast<int>(positions.size()); }
};

struct Operation {
    Mat3 matrix;
    std::vector<int> image;  ///< matrix · position[a] = position[image[a]]
};

/// The identity first, then the other rotations, then the improper operations (none, or one half of all).
using Group = std::vector<Operation>;

constexpr double determinant(const Mat3& m) { return vecDot(m.x, vecCross(m.y, m.z)); }
constexpr bool isProper(const Mat3& m) { return determinant(m) > 0; }
/// For a matrix that is orthogonal to rounding.
constexpr bool isIdentity(const Mat3& m) { return trace(m) > 3 - 1e-10; }
inline Vec3 unit(Vec3 v) { return v / vecLength(v); }
/// The part of v at right angles to a unit vector.
constexpr Vec3 across(Vec3 v, Vec3 axis) { return v - vecDot(v, axis) * axis; }

Operation identityOperation(int atomCount);
/// How far the operation, at worst, puts an atom from its image.
double mismatch(const Operation& operation, std::span<const Vec3> positions);
double largestMove(std::span<const Vec3> from, std::span<const Vec3> to);
Positions transformed(const Mat3& matrix, std::span<const Vec3> positions);

/// The nearest positions, in the least-squares sense, that have every operation of the group.
Positions symmetrised(const Group& group, std::span<const Vec3> positions);
/// Averages the Hessian blocks between one atom and every atom over the operations that leave that one in place.
std::vector<Mat3> symmetrisedRow(const Group& group, int atom, std::span<const Mat3> blocks);

/// The lowest atom of an atom's orbit.
int representative(const Group& group, int atom);
/// The representatives of all orbits, ascending.
std::vector<int> uniqueAtoms(const Group& group);
/// The number of internal motions that keep the symmetry. Reads the images only, not the matrices.
int degreesOfFreedom(Family family, const Group& group);

}  // namespace qlsym
