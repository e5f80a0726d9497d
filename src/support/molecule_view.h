// Typed views of the arrays of a molecule record.
#pragma once

#include <cstddef>
#include <span>

#include "qlmin.h"
#include "support/key_flags.h"
#include "support/vec3.h"

namespace qlmin {

/// Values of `movable`; any other is the number of a rigid group.
struct Movable {
    enum : int { Frozen = 0, Free = 1 };
};

/// Bits of `resultFlags`.
struct ResultFlag {
    enum : uint32_t {
        StateMask = QLMIN_RESULT_STATE_MASK,
        Stopped = QLMIN_RESULT_STOPPED,
        Failed = QLMIN_RESULT_FAILED,
        Succeeded = QLMIN_RESULT_SUCCEEDED,
        SymmetryBroken = QLMIN_RESULT_SYMMETRY_BROKEN,
        SymmetryOff = QLMIN_RESULT_SYMMETRY_OFF,
        SybylEstimates = QLMIN_RESULT_SYBYL_ESTIMATES,
    };
};

/// Values of `runMethod`. Shared memory and threads are refused; 4 and 5 behave like `LiveCoords`.
struct RunMethod {
    enum : int {
        Plain = QLMIN_RUN_PLAIN,
        SharedMemory = 1,
        Threads = 2,
        LiveAlias4 = 4,
        LiveAlias5 = 5,
        LiveCoords = QLMIN_RUN_LIVE_COORDS,
    };
};

enum class ConstraintKind : int32_t {
    Distance = QLMIN_CONS_DISTANCE,
    Angle = QLMIN_CONS_ANGLE,
    Dihedral = QLMIN_CONS_DIHEDRAL,
    Planar = QLMIN_CONS_PLANAR,
};

inline ConstraintKind kindOf(const MmConstraint& constraint) { return ConstraintKind{constraint.consType}; }

/// 0 for a kind that does not exist.
constexpr int atomCount(ConstraintKind kind) {
    switch (kind) {
    case ConstraintKind::Distance: return 2;
    case ConstraintKind::Angle: return 3;
    case ConstraintKind::Dihedral:
    case ConstraintKind::Planar: return 4;
    }
    return 0;
}

/// Whether PRINTLEV asks for more than warnings and failures.
inline bool isPrinting(const MmMolecule& molecule) { return keywordPrintLevel(molecule.keyFlags) > 0; }

inline std::span<Vec3> coordinatesOf(const MmMolecule& molecule) { return asVectors(molecule.coords, molecule.nAtoms); }

inline const char* atomLabel(const MmMolecule& molecule, int atom) {
    return molecule.atomLabels == nullptr ? "" : molecule.atomLabels + std::ptrdiff_t{atom} * molecule.labelWidth;
}

}  // namespace qlmin
