// Sorting atoms into shells, and matching them with their images.
#include "symmetry/shells.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace qlsym {

// The shells are spans into sorted_, so that vector must not be resized or reordered after
// construction. The positions are only viewed and must outlive the object.
Shells::Shells(Atoms atoms, double width)
    : positions_(atoms.positions), width_(width), sorted_(atoms.count()), shells_(atoms.count()) {
    std::vector<double> radii(atoms.count());
    std::ranges::transform(positions_, radii.begin(), qlmin::vecLength);
    // Pairs compare the element first and the radius second, so a window of radii never reaches
    // into another element.
    const auto key = [&](int atom, double offset = 0) { return std::pair(atoms.elements[atom], radii[atom] + offset); };
    std::iota(sorted_.begin(), sorted_.end(), 0);
    std::ranges::sort(sorted_, {}, key);

    // Both ends of the window only move forward, as the keys ascend. With width 0.1 and radii
    // 1.00, 1.05 and 1.30 of one element, the first two atoms share a shell and the third is
    // alone.
    auto first = sorted_.cbegin();
    auto last = first;
    for (const int atom : sorted_) {
        while (key(*first) < key(atom, -width)) ++first;
        while (last != sorted_.cend() && key(*last) <= key(atom, width)) ++last;
        shells_[atom] = {first, last};
    }
}

bool Shells::isAmbiguous() const {
    return std::ranges::any_of(sorted_, [&](int atom) {
        return std::ranges::any_of(around(atom), [&](int other) {
            // Taking only lower indices skips the atom itself and tests each pair once.
            return other < atom && squaredLength(positions_[other] - positions_[atom]) <= width_ * width_;
        });
    });
}

std::optional<Operation> Shells::match(const Mat3& matrix, double reach) const {
    Operation operation{matrix, std::vector<int>(positions_.size())};
    std::vector<bool> taken(positions_.size());
    for (int atom = 0; atom < std::ssize(positions_); ++atom) {
        const Vec3 target = matrix * positions_[atom];
        const auto miss = [&](int other) { return squaredLength(positions_[other] - target); };
        const int nearest = std::ranges::min(around(atom), {}, miss);
        const bool reached = miss(nearest) <= reach * reach;
        // Refusing an image that is already taken makes the result a permutation of the atoms.
        if (!reached || taken[nearest]) return std::nullopt;
        taken[nearest] = true;
        operation.image[atom] = nearest;
    }
    return operation;
}

}  // namespace qlsym
