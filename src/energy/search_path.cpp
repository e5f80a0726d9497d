/*
 * Places the variable atoms along a line search's path and gives the energy's slope there. Both
 * functions rebuild a terminal atom's swing from x0 and p, so the slope fits only an x that
 * `moveAtoms` made from the same two arrays. An anchor is taken to move straight, or to stand
 * still if it lies past the variable atoms, and both x0 and x must hold its position.
 */
#include "energy/search_path.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qlmin {
namespace {

constexpr double largestSwing = 1.4;             // rad
constexpr double cosLargestSwing = 0.169967143;  // rounded up
constexpr double shortestBond = 1e-10;           // Å

/// A terminal atom's bond at the start of the path, and its velocity split along and across that bond.
struct Swing {
    int anchor;
    Vec3 anchorVelocity;
    Vec3 axis;
    double length;
    double radial;
    Vec3 tangential;
};

/// Nothing for an atom that moves in a straight line, as a terminal atom on top of its anchor must.
std::optional<Swing> swingOf(const VariableMap& map, int entry, std::span<const Vec3> x0, std::span<const Vec3> p) {
    if (map.crdMap[entry].coordClass != CoordClass::Terminal) return std::nullopt;
    const int anchor = map.crdMap[entry].anchorEntry;
    const Vec3 bond = x0[entry] - x0[anchor];
    const double length = vecLength(bond);
    if (length < shortestBond) return std::nullopt;

    const Vec3 anchorVelocity = anchor < map.nVariableAtoms ? p[anchor] : Vec3{};
    const Vec3 velocity = p[entry] - anchorVelocity;
    const Vec3 axis = (1 / length) * bond;
    const double radial = vecDot(velocity, axis);
    return Swing{anchor, anchorVelocity, axis, length, radial, velocity - radial * axis};
}

Vec3 bondAt(const Swing& swing, double step) {
    const double speed = vecLength(swing.tangential);
    // The angle stops at the cap while the length goes on changing. A 1 Å bond with a tangential
    // speed of 2 turns by 1 rad at step 0.5 and stays at 1.4 rad from step 0.7 on.
    const double angle = std::min(step * speed / swing.length, largestSwing);
    const double across = speed > 0 ? std::sin(angle) / speed : 0;
    return (swing.length + step * swing.radial) * (std::cos(angle) * swing.axis + across * swing.tangential);
}

/// The derivative of `bondAt`, from the bond that it gave.
Vec3 bondVelocity(const Swing& swing, Vec3 bond) {
    const double along = vecDot(bond, swing.axis);
    // The swing stays below 90°, so `along` has the sign of the length in `bondAt`, which turns
    // negative once a shrinking bond has passed through its anchor.
    const double length = std::copysign(vecLength(bond), along);
    if (length == 0) return swing.radial * swing.axis;

    const Vec3 stretching = (swing.radial / length) * bond;
    // At the cap only the length still changes. Rounding the bound up lets a capped bond pass this
    // test despite rounding errors.
    if (along / length < cosLargestSwing) return stretching;
    return stretching + (1 / swing.length) * (along * swing.tangential - vecDot(bond, swing.tangential) * swing.axis);
}

}  // namespace

void moveAtoms(const VariableMap& map, std::span<Vec3> x, std::span<const Vec3> x0, double step,
               std::span<const Vec3> p) {
    for (int entry = 0; entry < map.nVariableAtoms; ++entry) {
        // At step 0 the straight formula gives back x0 without the rounding of a rebuilt bond.
        const auto swing = step == 0 ? std::nullopt : swingOf(map, entry, x0, p);
        x[entry] = swing ? x0[swing->anchor] + step * swing->anchorVelocity + bondAt(*swing, step)
                         : x0[entry] + step * p[entry];
    }
}

double calgdp(const VariableMap& map, std::span<const Vec3> g, std::span<const Vec3> p, std::span<const Vec3> x0,
              std::span<const Vec3> x) {
    double slope = 0;
    for (int entry = 0; entry < map.nVariableAtoms; ++entry) {
        const auto swing = swingOf(map, entry, x0, p);
        slope += vecDot(g[entry],
                        swing ? swing->anchorVelocity + bondVelocity(*swing, x[entry] - x[swing->anchor]) : p[entry]);
    }
    return slope;
}

}  // namespace qlmin
