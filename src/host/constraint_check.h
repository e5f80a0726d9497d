// After a stage: compares the constraints with their goals, and stiffens those that are off.
#pragma once

#include <span>

#include "qlmin.h"

namespace qlmin {

/// How far a THAW run has let go of its temporary constraints.
enum class ThawPhase { None, Initial, Relaxed, Removed };

struct ConstraintCheck {
    std::span<MmConstraint> constraints;
    int nInForce = 0;        ///< the later ones have been thawed away, and are only listed
    int firstTemporary = 0;  ///< under THAW, dihedrals from here on are temporary
    ThawPhase phase = ThawPhase::None;
    int round = 0;  ///< stiffening rounds so far; -1 before the constraints are meant to hold
};

struct ConstraintVerdict {
    int nViolations = 0;
    bool torsionMoved = false;  ///< a thawed torsion has left its well
};

ConstraintVerdict checkConstraints(const MmMolecule& molecule, const ConstraintCheck& check);

}  // namespace qlmin
