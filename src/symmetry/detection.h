// The point group of a molecule. A molecule has a group when no atom must move further than the tolerance to make
// that group exact.
#pragma once

#include <optional>

#include "symmetry/operation_search.h"

namespace qlsym {

struct Symmetry {
    PointGroup name;
    /// In the standard frame. An infinite group is stood in for by a finite one that keeps the atoms on their line.
    Group group;
    Mat3 axes = identity;  ///< Takes the given positions into the standard frame.
    Positions positions;   ///< Symmetrised, in the standard frame.
    Anchors anchors;
};

/// Nothing without atoms, or when a coordinate or the tolerance is not a usable number.
std::optional<Symmetry> findSymmetry(Atoms atoms, double tolerance);

/// The whole group if it has no more than `room` operations; otherwise a subgroup that has, with every operation
/// that merely permutes and reverses the coordinate axes.
Group subgroupThatFits(const Symmetry& symmetry, std::size_t room);

/// The nearest group above `current` that a small distortion hides, if there is one.
std::optional<Symmetry> findHigherSymmetry(Atoms atoms, const Symmetry& current);

}  // namespace qlsym
