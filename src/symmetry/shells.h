// Which atoms an operation could exchange: those of one element at one distance from the origin.
#pragma once

#include <optional>

#include "symmetry/operation.h"

namespace qlsym {

class Shells {
public:
    /// `width` is how much the distances of equivalent atoms may differ, in Å.
    Shells(Atoms atoms, double width);

    /// The atoms that could be images of this one, itself among them.
    std::span<const int> around(int atom) const { return shells_[atom]; }
    /// Whether two atoms of a shell are within the width of each other, so that their images cannot be told apart.
    bool isAmbiguous() const;
    /// The operation that takes each atom to the one nearest to where the matrix puts it, if all are within reach
    /// and no two share an image.
    std::optional<Operation> match(const Mat3& matrix, double reach) const;

    Shells(const Shells&) = delete;
    Shells& operator=(const Shells&) = delete;

private:
    std::span<const Vec3> positions_;
    double width_;
    std::vector<int> sorted_;
    std::vector<std::span<const int>> shells_;  ///< Per atom, a stretch of sorted_.
};

}  // namespace qlsym
