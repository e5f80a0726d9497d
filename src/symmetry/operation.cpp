// Averaging over a group, orbits and their degrees of freedom.
#include "symmetry/operation.h"

#include <algorithm>
#include <numeric>

namespace qlsym {
namespace {

/// What averaging leaves of a coordinate that symmetry makes zero, in Å.
constexpr double roundingResidue = 1e-13;

/// The dimension of the point, line, plane or space within which an atom can move.
int siteFreedom(const FamilyTraits& traits, const Group& group, int atom) {
    const auto staysPut = [atom](const Operation& operation) { return operation.image[atom] == atom; };
    const auto siteOrder = std::ranges::count_if(group, staysPut);
    if (siteOrder == 1) return 3;
    if (siteOrder == std::ssize(group) && traits.fixesOnePoint) return 0;
    // This relies on the rotations filling the first half of a group that is not chiral; if its
    // operations were reordered, atoms would be miscounted.
    const auto rotations = std::span(group).first(traits.chiral ? group.size() : group.size() / 2);
    // The identity is one of those counted, so it takes a second rotation to put the atom on an
    // axis. Otherwise a mirror plane holds it, which leaves two directions.
    const bool onAxis = std::ranges::count_if(rotations, staysPut) > 1;
    return onAxis ? 1 : 2;
}

}  // namespace

Operation identityOperation(int atomCount) {
    Operation operation{identity, std::vector<int>(atomCount)};
    std::iota(operation.image.begin(), operation.image.end(), 0);
    return operation;
}

double mismatch(const Operation& operation, std::span<const Vec3> positions) {
    double worst = 0;
    for (std::size_t a = 0; a < positions.size(); ++a) {
        worst = std::max(worst, squaredLength(operation.matrix * positions[a] - positions[operation.image[a]]));
    }
    return std::sqrt(worst);
}

double largestMove(std::span<const Vec3> from, std::span<const Vec3> to) {
    double worst = 0;
    for (std::size_t a = 0; a < from.size(); ++a) worst = std::max(worst, squaredLength(to[a] - from[a]));
    return std::sqrt(worst);
}

Positions transformed(const Mat3& matrix, std::span<const Vec3> positions) {
    Positions result(positions.size());
    std::ranges::transform(positions, result.begin(), [&](Vec3 position) { return matrix * position; });
    return result;
}

Positions symmetrised(const Group& group, std::span<const Vec3> positions) {
    Positions result(positions.size());
    for (std::size_t a = 0; a < positions.size(); ++a) {
        Vec3 sum;
        // A row vector times the matrix applies the transpose, which is the inverse of an
        // orthogonal matrix, so each term carries an image of the atom back to the atom's own
        // place. With a mirror that swaps atoms at x = 1.0 and -1.2, the means are 1.1 and -1.1.
        for (const Operation& operation : group) sum += positions[operation.image[a]] * operation.matrix;
        const Vec3 mean = sum / static_cast<double>(group.size());
        for (int k = 0; k < 3; ++k) result[a][k] = std::abs(mean[k]) < roundingResidue ? 0 : mean[k];
    }
    return result;
}

// Averages the blocks, one per atom b, over the operations that keep `atom` in place. Each block
// is taken from the image of b and turned back as MᵀBM. The group must hold the identity, so that
// siteOrder is at least 1.
std::vector<Mat3> symmetrisedRow(const Group& group, int atom, std::span<const Mat3> blocks) {
    std::vector<Mat3> result(blocks.size());
    int siteOrder = 0;
    for (const auto& [matrix, image] : group) {
        if (image[atom] != atom) continue;
        ++siteOrder;
        for (std::size_t b = 0; b < blocks.size(); ++b) result[b] += transposed(matrix) * blocks[image[b]] * matrix;
    }
    for (Mat3& block : result) block = (1.0 / siteOrder) * block;
    return result;
}

// One pass is enough because a group is closed: the images of an atom are its whole orbit, and so
// all atoms of an orbit get the same answer.
int representative(const Group& group, int atom) {
    int lowest = atom;
    for (const Operation& operation : group) lowest = std::min(lowest, operation.image[atom]);
    return lowest;
}

std::vector<int> uniqueAtoms(const Group& group) {
    std::vector<int> unique;
    // The atom count comes from the first operation, so the group must not be empty.
    for (int atom = 0; atom < std::ssize(group.front().image); ++atom) {
        if (representative(group, atom) == atom) unique.push_back(atom);
    }
    return unique;
}

int degreesOfFreedom(Family family, const Group& group) {
    const FamilyTraits& traits = traitsOf(family);
    int freedom = 0;
    // One atom stands for its orbit, since the others must follow it. An atom on an axis and a
    // pair mirrored into each other, each in a mirror plane, give 1 + 2 = 3, before the rigid
    // motions are taken off.
    for (const int atom : uniqueAtoms(group)) freedom += siteFreedom(traits, group, atom);
    return std::max(0, freedom - traits.rigidMotions);
}

}  // namespace qlsym
