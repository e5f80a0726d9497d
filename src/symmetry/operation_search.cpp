// Tries every pair of possible images of two anchor atoms. No axis is taken from the moments of inertia, so
// spherical and accidentally degenerate tops need no case of their own.
#include "symmetry/operation_search.h"

#include <algorithm>

namespace qlsym {
namespace {

using qlmin::scaledIdentity;

/// A matrix built from the anchors alone carries their errors, levered up by at most this factor.
constexpr double anchorLeverage = 10;

/// Of the atoms whose lever is at least half the longest, the one with the fewest possible images.
template <class Lever>
int bestAnchor(Atoms atoms, const Shells& shells, Lever squaredLever) {
    const auto longest = std::ranges::max_element(atoms.positions, {}, squaredLever);
    const double enough = squaredLever(*longest) / 4;
    auto best = static_cast<int>(longest - atoms.positions.begin());
    for (int atom = 0; atom < atoms.count(); ++atom) {
        const bool fewer = shells.around(atom).size() < shells.around(best).size();
        if (fewer && squaredLever(atoms.positions[atom]) >= enough) best = atom;
    }
    return best;
}

/// Orthonormal rows: along a, towards b, and the normal on the side that `hand` (±1) picks.
Mat3 triad(Vec3 a, Vec3 b, double hand) {
    const Vec3 x = unit(a);
    const Vec3 y = unit(across(unit(across(b, x)), x));  // twice, since b may be almost along a
    return {x, y, hand * vecCross(x, y)};
}

Vec3 solve(const Mat3& m, Vec3 v) {
    return v * Mat3{vecCross(m.y, m.z), vecCross(m.z, m.x), vecCross(m.x, m.y)} / determinant(m);
}

/// Cayley's rotation: by the angle |turn| to second order, and orthogonal for any turn.
Mat3 rotationBy(Vec3 turn) {
    const Vec3 g = 0.5 * turn;
    const Mat3 cross = {{0, -g.z, g.y}, {g.z, 0, -g.x}, {-g.y, g.x, 0}};
    return identity + 2 / (1 + squaredLength(g)) * (cross + cross * cross);
}

/// The inertia tensor for unit masses, stiffened just enough to be invertible for a nearly linear molecule.
Mat3 inertiaOf(std::span<const Vec3> positions) {
    Mat3 moments;
    for (const Vec3 position : positions) moments += outer(position, position);
    return scaledIdentity(trace(moments) * (1 + 1e-10)) - moments;
}

/// Gauss-Newton steps towards the matrix that fits all atoms best.
void refine(Operation& operation, std::span<const Vec3> positions, const Mat3& inertia) {
    for (int step = 0; step < 2; ++step) {
        Vec3 torque;
        for (std::size_t a = 0; a < positions.size(); ++a) {
            const Vec3 moved = operation.matrix * positions[a];
            torque += vecCross(moved, positions[operation.image[a]] - moved);
        }
        operation.matrix = rotationBy(solve(inertia, torque)) * operation.matrix;
    }
}

/// Calls visit(images, hand) for whatever could be an operation other than the identity.
template <class Visit>
void forEachPlacement(Atoms atoms, const Shells& shells, Anchors anchors, double slack, Visit visit) {
    const auto distance = [&](int a, int b) { return pointDistance(atoms.positions[a], atoms.positions[b]); };
    const double separation = distance(anchors.first, anchors.second);
    for (const int first : shells.around(anchors.first)) {
        for (const int second : shells.around(anchors.second)) {
            if (first == second || std::abs(distance(first, second) - separation) > 2 * slack) continue;
            if (first != anchors.first || second != anchors.second) visit(Anchors{first, second}, 1);
            visit(Anchors{first, second}, -1);
        }
    }
}

void sortBestFirst(std::span<Operation> operations, std::span<const Vec3> positions) {
    std::vector<std::pair<double, Operation>> rated;
    for (Operation& operation : operations) {
        const double error = mismatch(operation, positions);
        rated.emplace_back(error, std::move(operation));
    }
    std::ranges::sort(rated, {}, [](const auto& entry) { return entry.first; });
    std::ranges::transform(rated, operations.begin(), [](auto& entry) { return std::move(entry.second); });
}

}  // namespace

Anchors chooseAnchors(Atoms atoms, const Shells& shells) {
    const int first = bestAnchor(atoms, shells, qlmin::squaredLength);
    const Vec3 axis = unit(atoms.positions[first]);
    return {first, bestAnchor(atoms, shells, [axis](Vec3 position) { return squaredLength(across(position, axis)); })};
}

std::vector<Operation> findOperations(Atoms atoms, const Shells& shells, Anchors anchors, double slack) {
    const std::span<const Vec3> at = atoms.positions;
    const Mat3 source = triad(at[anchors.first], at[anchors.second], 1);
    const Mat3 inertia = inertiaOf(at);
    std::vector<Operation> found = {identityOperation(atoms.count())};
    forEachPlacement(atoms, shells, anchors, slack, [&](Anchors images, double hand) {
        const Mat3 guess = transposed(triad(at[images.first], at[images.second], hand)) * source;
        auto operation = shells.match(guess, anchorLeverage * slack);
        if (!operation) return;
        if (operation->image[anchors.first] != images.first || operation->image[anchors.second] != images.second) {
            return;
        }
        refine(*operation, at, inertia);
        if (mismatch(*operation, at) <= slack) found.push_back(std::move(*operation));
    });
    sortBestFirst(std::span(found).subspan(1), at);
    return found;
}

}  // namespace qlsym
