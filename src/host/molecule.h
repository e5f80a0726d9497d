// What the runs need from the molecule record, beyond its exported setters.
#pragma once

#include "qlmin.h"
#include "support/state.h"

namespace qlmin {

/// Stands in `atomicNumbers` until an atom is set, and in a constraint for an id that named no atom.
inline constexpr int neverSet = -1;

/// Whether the element is known and the place finite; says what is wrong if not.
bool isSoundAtom(int id, int atomicNumber, const double* xyz);
bool namesKnownAtoms(const MmConstraint& constraint, const MmMolecule& molecule);
/// Whether a run can index the record safely: every atom is set, to a known element and a finite place, and bonds and
/// constraints name only such atoms. A constraint's ids may be 0, and a negative `nConstraints` means none.
State validateMolecule(const MmMolecule& molecule);
/// Gives default labels to a molecule that has none and is about to be printed.
State ensureLabels(MmMolecule& molecule);
void freeSymmetryArrays(MmMolecule& molecule);

}  // namespace qlmin
