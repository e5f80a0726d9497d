// From positions to a named, oriented and exact group.
#include "symmetry/detection.h"

#include <algorithm>
#include <numbers>

#include "symmetry/standard_frame.h"
#include "symmetry/subgroups.h"

namespace qlsym {
namespace {

// All in Å.
constexpr double leastTolerance = 1e-9;    // above the rounding of coordinates
constexpr double greatestTolerance = 0.3;  // more could merge bonded atoms
constexpr double greatestRadius = 1e30;    // its sixth power, the determinant of the inertia tensor, stays finite
/// The last rung stays below the 0.28 Å that would flatten ammonia.
constexpr double searchTolerances[] = {0.01, 0.025, 0.05, 0.1, 0.2};

constexpr Mat3 diagonal(double x, double y, double z) { return {{x, 0, 0}, {0, y, 0}, {0, 0, z}}; }

Symmetry noSymmetry(Atoms atoms) {
    return {.group = {identityOperation(atoms.count())}, .positions = {atoms.positions.begin(), atoms.positions.end()}};
}

/// Symmetrises the atoms under a group that is given in its standard frame. The frame is not used if the atoms fit
/// about as well as they lie.
Symmetry impose(Atoms atoms, double tolerance, PointGroup name, Group group, const Mat3& axes) {
    const Positions turned = transformed(axes, atoms.positions);
    Positions exact = symmetrised(group, turned);
    Positions exactInPlace = symmetrised(group, atoms.positions);
    const double allowed = std::min(tolerance, 2 * largestMove(turned, exact) + leastTolerance);
    if (largestMove(atoms.positions, exactInPlace) <= allowed) {
        return {name, std::move(group), identity, std::move(exactInPlace)};
    }
    return {name, std::move(group), axes, std::move(exact)};
}

/// The operations of D2h, which hold a single atom at the origin.
Symmetry atomSymmetry() {
    Group group;
    for (const double hand : {1, -1}) {
        for (const Mat3& turn : {identity, diagonal(-1, -1, 1), diagonal(-1, 1, -1), diagonal(1, -1, -1)}) {
            group.push_back({hand * turn, {0}});
        }
    }
    return {{Family::Kh, 2}, std::move(group), identity, {Vec3{}}};
}

/// C2v stands in for C∞v.
Group polarLineGroup(int atomCount) {
    Group group;
    for (const Mat3& matrix : {identity, diagonal(-1, -1, 1), diagonal(-1, 1, 1), diagonal(1, -1, 1)}) {
        group.push_back({matrix, identityOperation(atomCount).image});
    }
    return group;
}

/// S6 stands in for D∞h. Callers take "DiH" for a group without mirror planes, and so it has none.
Group centredLineGroup(const Operation& inversion) {
    constexpr double sine = std::numbers::sqrt3 / 2;
    constexpr Mat3 third = {{-0.5, -sine, 0}, {sine, -0.5, 0}, {0, 0, 1}};
    Group group;
    for (const Operation& factor : {identityOperation(static_cast<int>(inversion.image.size())), inversion}) {
        for (const Mat3& turn : {identity, third, transposed(third)}) {
            group.push_back({factor.matrix * turn, factor.image});
        }
    }
    return group;
}

/// The least-squares line through the origin, by power iteration, which is quick when the atoms are near a line.
Vec3 bestLine(std::span<const Vec3> positions, Vec3 start) {
    Mat3 moments;
    for (const Vec3 position : positions) moments += outer(position, position);
    return unit(moments * unit(moments * unit(moments * start)));
}

std::optional<Symmetry> linearSymmetry(Atoms atoms, const Shells& shells, Vec3 outermost, double tolerance) {
    const Vec3 line = bestLine(atoms.positions, outermost);
    const auto isNear = [&](Vec3 position) { return vecLength(across(position, line)) <= tolerance; };
    if (!std::ranges::all_of(atoms.positions, isNear)) return std::nullopt;

    const Mat3 axes = axesAlong(line);
    if (const auto inversion = shells.match(-identity, 2 * tolerance)) {
        Symmetry centred = impose(atoms, tolerance, {Family::DInfH, 3}, centredLineGroup(*inversion), axes);
        const bool pairsUp = mismatch(*inversion, centred.positions) <= leastTolerance;
        if (pairsUp && largestMove(transformed(centred.axes, atoms.positions), centred.positions) <= tolerance) {
            return centred;
        }
    }
    return impose(atoms, tolerance, {Family::CInfV, 2}, polarLineGroup(atoms.count()), axes);
}

/// Whether an exact group holds within the tolerance, with images that agree with its matrices.
bool holds(const Group& group, Atoms atoms, double tolerance) {
    const Positions exact = symmetrised(group, atoms.positions);
    const auto isExact = [&](const Operation& operation) { return mismatch(operation, exact) <= leastTolerance; };
    return largestMove(atoms.positions, exact) <= tolerance && std::ranges::all_of(group, isExact);
}

Symmetry finiteSymmetry(Atoms atoms, const Shells& shells, double tolerance) {
    const Anchors anchors = chooseAnchors(atoms, shells);
    const std::vector<Operation> operations = findOperations(atoms, shells, anchors, 2 * tolerance);
    if (operations.size() == 1) return noSymmetry(atoms);

    Group best = maximalSubgroup(operations, anchors, [&](Group candidate) {
        auto exact = exactGroup(std::move(candidate), anchors);
        return exact && holds(*exact, atoms, tolerance) ? exact : std::nullopt;
    });
    if (best.size() == 1) return noSymmetry(atoms);

    const PointGroup name = classify(best);
    const Mat3 axes = standardAxes(name, best);
    changeFrame(best, axes);
    Symmetry symmetry = impose(atoms, tolerance, name, std::move(best), axes);
    symmetry.anchors = anchors;
    return symmetry;
}

bool permutesAxes(const Operation& operation) {
    const auto isOnAxis = [](Vec3 row) { return std::abs(row.x) + std::abs(row.y) + std::abs(row.z) == 1; };
    return isOnAxis(operation.matrix.x) && isOnAxis(operation.matrix.y) && isOnAxis(operation.matrix.z);
}

/// Orders groups by size, the infinite ones above the others.
std::pair<bool, std::size_t> rank(const Symmetry& symmetry) {
    const Family family = symmetry.name.family;
    return {family == Family::CInfV || family == Family::DInfH || family == Family::Kh, symmetry.group.size()};
}

}  // namespace

std::optional<Symmetry> findSymmetry(Atoms atoms, double tolerance) {
    const auto isUsable = [](Vec3 position) { return squaredLength(position) < greatestRadius * greatestRadius; };
    if (atoms.count() == 0 || std::isnan(tolerance) || !std::ranges::all_of(atoms.positions, isUsable)) {
        return std::nullopt;
    }
    tolerance = std::clamp(std::abs(tolerance), leastTolerance, greatestTolerance);

    const Vec3 outermost = std::ranges::max(atoms.positions, {}, qlmin::squaredLength);
    if (vecLength(outermost) <= tolerance) return atoms.count() == 1 ? atomSymmetry() : noSymmetry(atoms);
    const Shells shells(atoms, 2 * tolerance);
    if (shells.isAmbiguous()) return noSymmetry(atoms);
    if (auto linear = linearSymmetry(atoms, shells, outermost, tolerance)) return linear;
    return finiteSymmetry(atoms, shells, tolerance);
}

Group subgroupThatFits(const Symmetry& symmetry, std::size_t room) {
    if (symmetry.group.size() <= room) return symmetry.group;
    Group preferred = symmetry.group;
    std::stable_partition(preferred.begin(), preferred.end(), permutesAxes);
    return maximalSubgroup(preferred, symmetry.anchors, [room](Group group) {
        return group.size() <= room ? std::optional(std::move(group)) : std::nullopt;
    });
}

std::optional<Symmetry> findHigherSymmetry(Atoms atoms, const Symmetry& current) {
    for (const double tolerance : searchTolerances) {
        auto found = findSymmetry(atoms, tolerance);
        if (found && rank(*found) > rank(current)) return found;
    }
    return std::nullopt;
}

}  // namespace qlsym
