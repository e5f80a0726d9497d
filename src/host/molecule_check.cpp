// The checks that stand between a record, which the host may have written to directly, and a run.
#include <algorithm>
#include <cmath>

#include "host/molecule.h"
#include "support/bond_table.h"
#include "support/elements.h"
#include "support/key_flags.h"
#include "support/messages.h"
#include "support/molecule_view.h"

namespace qlmin {
namespace {

bool hasSoundAtoms(const MmMolecule& molecule) {
    for (int atom = 0; atom < molecule.nAtoms; ++atom) {
        const int element = molecule.atomicNumbers[atom];
        // Tested ahead of isSoundAtom so that a gap in the numbering gets its own message instead
        // of one about a bad element.
        if (element == neverSet) {
            mmPrintf("Atom %d was never set.  Badly formed input.\n", atom + 1);
            return false;
        }
        // The offset is computed in a wide type, since 3 * atom could overflow an int in a very
        // large molecule.
        if (!isSoundAtom(atom + 1, element, molecule.coords + std::ptrdiff_t{3} * atom)) return false;
    }
    return true;
}

bool hasSoundBonds(const MmMolecule& molecule) {
    const BondTable bonds(molecule.bondTable);
    // Rows beyond the last atom are looked at too: a bond there joins two atoms that were never set.
    for (int atom = 0; atom < std::max(bonds.capacity(), molecule.nAtoms); ++atom) {
        // `holds` comes first, so that a row outside the table is not examined. With 5 atoms and a
        // table for 4, the atom with index 4 fails here.
        if (!bonds.holds(atom) || !bonds.isIntact(atom)) {
            mmPrintf("The bond table has no sound row for atom %d.  Badly formed input.\n", atom + 1);
            return false;
        }
        for (const Neighbour neighbour : bonds.neighbours(atom)) {
            // A bond passes if it joins two different atoms that both lie below `nAtoms`; a bond
            // from an atom to itself is refused.
            if (neighbour.atom != atom && std::max(atom, neighbour.atom) < molecule.nAtoms) continue;
            mmPrintf("Bond %d-%d does not join two atoms that were set.  Badly formed input.\n", atom + 1,
                     neighbour.atom + 1);
            return false;
        }
    }
    return true;
}

bool hasSoundConstraints(const MmMolecule& molecule) {
    if (molecule.nConstraints <= 0) return true;
    // A host that hangs its own list on the record may leave the room at 0.
    const bool beyondRoom = molecule.maxConstraints != 0 && molecule.nConstraints > molecule.maxConstraints;
    // The pointer is tested even if the count fits, since the loop below reads through it.
    if (molecule.constraints == nullptr || beyondRoom) {
        mmPrintf("  Too many constraints.  Badly formed input\n");
        return false;
    }
    for (int k = 0; k < molecule.nConstraints; ++k) {
        const MmConstraint& constraint = molecule.constraints[k];
        if (!namesKnownAtoms(constraint, molecule)) {
            mmPrintf("Constraint %d names an atom that was never set.  Badly formed input.\n", k + 1);
            return false;
        }
        // Kept apart from the id test because a goal that is not finite would otherwise go into
        // the run with valid ids.
        if (!std::isfinite(constraint.goal) || !std::isfinite(constraint.forceScale)) {
            mmPrintf("Constraint %d holds a number that is not finite.  Badly formed input.\n", k + 1);
            return false;
        }
    }
    return true;
}

bool hasArrays(const MmMolecule& molecule) {
    // Labels are left out on purpose of this test: a molecule may have none, and ensureLabels
    // makes them when it is to be printed.
    if (molecule.atomicNumbers != nullptr && molecule.atomHints != nullptr && molecule.coords != nullptr &&
        molecule.movable != nullptr && molecule.bondTable != nullptr) {
        return true;
    }
    mmPrintf("The molecule lacks its atom arrays.  Badly formed input.\n");
    return false;
}

// The tests build on each other. The counts are compared first, then the status from creation, and
// the arrays must exist before the atom and bond tests index them. A record without atoms is
// BadInput whatever its `createStatus` says.
State validateStructure(const MmMolecule& molecule) {
    if (molecule.nAtoms > molecule.maxAtoms) {
        if (isPrinting(molecule)) {
            mmPrintf("Too many atoms %d > %d.  Badly formed input.\n", molecule.nAtoms, molecule.maxAtoms);
        }
        return State::BadInput;
    }
    if (molecule.nAtoms <= 0) return State::BadInput;
    if (failed(State{molecule.createStatus})) return State{molecule.createStatus};
    return hasArrays(molecule) && hasSoundAtoms(molecule) && hasSoundBonds(molecule) ? State::Success : State::BadInput;
}

}  // namespace

// `id` serves the messages alone. setMmAtom calls this before it stores an atom, and hasSoundAtoms
// repeats it before a run, because the host can write to the arrays in between.
bool isSoundAtom(int id, int atomicNumber, const double* xyz) {
    if (atomicNumber < Element::Dummy || atomicNumber > maxAtomicNumber) {
        mmPrintf("bad atomic number %d for atom %d\n", atomicNumber, id);
        return false;
    }
    if (xyz == nullptr || !isFinite(Vec3{xyz[0], xyz[1], xyz[2]})) {
        mmPrintf("bad coordinates for atom %d\n", id);
        return false;
    }
    return true;
}

bool namesKnownAtoms(const MmConstraint& constraint, const MmMolecule& molecule) {
    // Ids count from 1, and 0 stands for an unused place, so 1, 2, 0, 0 passes in a molecule of
    // two atoms while 3 fails. The `neverSet` mark that setMmCons leaves is negative and fails
    // too. Whether each named atom was really set is not seen here; hasSoundAtoms covers that.
    return std::ranges::all_of(constraint.consAtoms, [&](int id) { return id >= 0 && id <= molecule.nAtoms; });
}

State validateMolecule(const MmMolecule& molecule) {
    if (const State state = validateStructure(molecule); failed(state)) return state;
    // Comes after the structure test, which has already shown that every id up to `nAtoms` belongs
    // to an atom that was set.
    return hasSoundConstraints(molecule) ? State::Success : State::BadInput;
}

}  // namespace qlmin

int32_t checkMmSanity(MmMolecule* molecule) {
    using namespace qlmin;
    // Constraints that no keyword asks for are dropped by the sanity rules, whatever they hold.
    const bool constrained = (molecule->keyFlags & KeyFlag::Constrain) || modeOf(molecule->keyFlags) == Mode::Thaw;
    const State state = constrained ? validateMolecule(*molecule) : validateStructure(*molecule);
    // mmSanityCheck sees the record only after these tests pass; otherwise their state is returned
    // as the code.
    return failed(state) ? code(state) : mmSanityCheck(molecule);
}
