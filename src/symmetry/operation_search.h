// Finds every operation that a non-linear molecule has approximately.
#pragma once

#include "symmetry/operation.h"
#include "symmetry/shells.h"

namespace qlsym {

/// Two atoms that are not in line with the origin: their images and a handedness determine an operation.
struct Anchors {
    int first = 0, second = 0;
};

Anchors chooseAnchors(Atoms atoms, const Shells& shells);

/// The operations that put every atom within `slack` of its image: the identity, then the others, best first.
/// They need not form a group.
std::vector<Operation> findOperations(Atoms atoms, const Shells& shells, Anchors anchors, double slack);

}  // namespace qlsym
