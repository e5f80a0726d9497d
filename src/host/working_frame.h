// The working frame of a run: centres a molecule, and finds and imposes its point group through QLSym.
//
// Whatever moves the molecule here also updates its `orientation` and `translation`.
#pragma once

#include <array>

#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

using GroupName = std::array<char, 4>;

struct NamedGroup {
    GroupName name{'C', '1', ' ', '\0'};
    int axisOrder = 1;
    int groupOrder = 1;

    bool isTrivial() const { return name == NamedGroup().name || groupOrder <= 1; }
    bool sameAs(const NamedGroup& other) const { return name == other.name && axisOrder == other.axisOrder; }
};

NamedGroup pointGroupOf(const MmMolecule& molecule);
void setPointGroup(MmMolecule& molecule, const NamedGroup& group);
/// "C2v" for the library's "CNV" with an axis of order 2.
GroupName printableName(const NamedGroup& group);

void centreMolecule(MmMolecule& molecule);

/// Moves the atoms towards ever higher groups nearby, and reports each gain.
void searchHigherSymmetry(MmMolecule& molecule);

void allocateSymmetryArrays(MmMolecule& molecule);

/// Centres and orients the molecule and records its group. When that fails, turns symmetry off.
void determinePointGroup(MmMolecule& molecule);

/// Lists the unique atoms of the recorded group. For an optimisation, a group that is new (to the run or to the
/// context) is also made exact.
State imposePointGroup(MmMolecule& molecule, bool groupChanged);

}  // namespace qlmin
