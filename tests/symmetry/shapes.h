// Geometries of known symmetry, built from the generators of their groups.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/vec3.h"

namespace qlmin::shapes {

// Builds molecules by applying the generators of a group to seed atoms until no new place turns
// up, so their symmetry follows from the construction. The matrices act about the origin, and
// orbits centres each shape there. Chance then hides a shape behind a random turn, a displacement
// of the atoms and a new order, while each element stays with its atom.
inline constexpr Mat3 identity = scaledIdentity(1);
inline constexpr Mat3 inversion = scaledIdentity(-1);
inline constexpr double golden = std::numbers::phi;

struct Shape {
    std::vector<int32_t> elements;
    std::vector<Vec3> positions;

    int32_t count() const { return static_cast<int32_t>(positions.size()); }
};

// The normal may have any length but zero: {1, -1, 0} has the squared length 2, and the result
// swaps x and y.
inline Mat3 mirror(Vec3 normal) { return identity - 2 / squaredLength(normal) * outer(normal, normal); }

/// By 1 / fraction of a full turn.
inline Mat3 turn(double fraction, Vec3 axis = {0, 0, 1}) {
    const Vec3 a = axis / vecLength(axis);
    const double angle = 2 * std::numbers::pi / fraction;
    // Multiplying by this matrix gives the cross product with the unit axis, from which the next
    // line builds the rotation by Rodrigues' formula.
    const Mat3 cross = {{0, -a.z, a.y}, {a.z, 0, -a.x}, {-a.y, a.x, 0}};
    return identity + std::sin(angle) * cross + (1 - std::cos(angle)) * cross * cross;
}

inline const Mat3 horizontal = mirror({0, 0, 1});
inline const Mat3 vertical = mirror({0, 1, 0});
inline const Mat3 flip = turn(2, {1, 0, 0});
inline const Mat3 cycle = turn(3, {1, 1, 1});
inline const Mat3 fivefold = turn(5, {0, 1, golden});

/// Adds every image of each seed, an element of its own per seed, and centres the whole.
inline Shape orbits(const std::vector<Mat3>& generators, const std::vector<Vec3>& seeds) {
    Shape shape;
    int32_t element = 0;
    for (const Vec3 seed : seeds) {
        std::size_t next = shape.positions.size();
        shape.positions.push_back(seed);
        // The list grows while it is walked, so images of images are reached too: a six-fold turn
        // adds five atoms to the seed, and the sixth image is the seed again. The generators must
        // give a finite group, or the walk would not end.
        for (; next < shape.positions.size(); ++next) {
            for (const Mat3& generator : generators) {
                const Vec3 image = generator * shape.positions[next];
                const auto isImage = [&](Vec3 known) { return pointDistance(known, image) < 1e-6; };
                if (std::ranges::none_of(shape.positions, isImage)) shape.positions.push_back(image);
            }
        }
        // Gives the atoms added for this seed the next number and leaves the earlier ones alone.
        shape.elements.resize(shape.positions.size(), ++element);
    }
    Vec3 sum;
    for (const Vec3 position : shape.positions) sum += position;
    // The group leaves the mean position in place, so the shift keeps all axes and planes through
    // the origin.
    for (Vec3& position : shape.positions) position -= sum / shape.count();
    return shape;
}

/// With no more symmetry than the generators give.
inline Shape general(const std::vector<Mat3>& generators) {
    return orbits(generators, {{3.1, 0.7, 1.3}, {1.2, 4.4, -0.8}, {-2.3, 1.1, 5.2}, {4.9, -3.3, 2.1}});
}

// The radius grows with n to keep neighbours more than 1.5 apart.
inline Shape ring(int n) { return orbits({turn(n)}, {{0.25 * n + 0.5, 0, 0}}); }
inline Shape water() { return orbits({turn(2)}, {{0, 0, 0.586}, {0, 0.757, 0}}); }
inline Shape ammonia() { return orbits({turn(3)}, {{0, 0, 0.38}, {0.94, 0, 0}}); }
inline Shape methane() { return orbits({turn(2), cycle}, {{}, {0.63, 0.63, 0.63}}); }
inline Shape benzene() { return orbits({turn(6)}, {{1.39, 0, 0}, {2.48, 0, 0}}); }
inline Shape carbonDioxide() { return orbits({inversion}, {{}, {0, 0, 1.16}}); }
inline Shape buckminsterfullerene() { return orbits({turn(2), cycle, fivefold}, {0.71 * Vec3{0, 1, 3 * golden}}); }

class Chance {
public:
    double between(double low, double high) { return std::uniform_real_distribution(low, high)(engine_); }

    Vec3 direction() {
        // Normal components favour no direction, whereas uniform ones would crowd towards the
        // corners of a cube.
        std::normal_distribution normal;
        const Vec3 v = {normal(engine_), normal(engine_), normal(engine_)};
        return v / vecLength(v);
    }

    /// Turned and shuffled, with every atom moved by at most `noise`.
    Shape disguised(Shape shape, double noise) {
        const Vec3 axis = direction();
        const Mat3 rotation = turn(1 / between(0.05, 0.95), axis);
        for (Vec3& position : shape.positions) position = rotation * position + between(0, noise) * direction();
        // The copy makes both shuffles draw the same numbers and swap alike, which keeps each
        // element with its position; the lists must be equally long.
        std::mt19937 twin = engine_;
        std::ranges::shuffle(shape.elements, twin);
        std::ranges::shuffle(shape.positions, engine_);
        return shape;
    }

private:
    std::mt19937 engine_{2718};
};

}  // namespace qlmin::shapes
