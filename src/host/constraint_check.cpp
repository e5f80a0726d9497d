/*
 * Measures the constrained distances, angles and dihedrals in the present geometry, compares them
 * with their goals and stiffens violated ones by changing their force scale in place.
 * checkConstraints sets up one Walk and passes the constraints in order to checkOne, which gathers
 * the atoms of each into an Item and hands it to the check for its kind. The Walk carries the
 * running verdict and the number of stiffened constraints per atom. The order matters, because
 * earlier violations decide whether a later angle or dihedral is stiffened. Planar constraints are
 * only printed.
 */
#include "host/constraint_check.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "forcefield/constraints.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/key_flags.h"
#include "support/messages.h"
#include "support/molecule_view.h"

namespace qlmin {
namespace {

/// The force scale of a temporary dihedral while it thaws: 3 % of the usual constant.
constexpr double thawingScale = -0.03;

/// The state of one walk over the constraints.
struct Walk {
    const MmMolecule& molecule;
    const ConstraintCheck& check;
    bool printing;
    double scale;      ///< of this round's stiffening
    double tolerance;  ///< multiplies the squared deviation that each kind allows
    // Per atom, how many stiffened constraints have it as their first or last atom; atoms in the
    // middle are not counted.
    CountedVector<int> nStiffened;
    ConstraintVerdict verdict;
};

/// One constraint, with its atoms counted from 0.
struct Item {
    MmConstraint& constraint;
    std::array<int, 4> atoms;
    std::array<Vec3, 4> at;
    std::array<const char*, 4> labels;
    bool inForce;
    bool temporary;
};

const char* markOf(bool violated) { return violated ? "  *" : ""; }

bool violates(const Walk& walk, const Item& item, double deviation, double allowedSquare) {
    // Deviation and limit are compared as squares, so the sign of the deviation does not matter.
    // With tolB at 0.0005 and no leniency the tolerance is about 0.111, which lets an angle, with
    // its 0.001, deviate by about 0.0105 degrees.
    return item.inForce && square(deviation) > allowedSquare * walk.tolerance;
}

/// A force constant that the host chose is left alone, and no atom is pulled harder by more than two constraints.
void stiffen(Walk& walk, const Item& item, int lastAtom, double strength) {
    int& first = walk.nStiffened[item.atoms[0]];
    int& last = walk.nStiffened[item.atoms[lastAtom]];
    // Positive scales are the host's; those set in this code are negative, so a later round can
    // still raise them.
    if (item.constraint.forceScale > 0 || first >= 2 || last >= 2) return;
    // In round 0 the walk's scale is 10, so a distance with strength 5 gets -50; in round 1 it
    // gets -500.
    item.constraint.forceScale = -strength * walk.scale;
    ++first;
    ++last;
}

void checkDistance(Walk& walk, const Item& item) {
    const double r = pointDistance(item.at[0], item.at[1]);
    // In a negative round a distance is only reported: it is neither marked nor counted.
    const bool violated = walk.check.round >= 0 && violates(walk, item, r - item.constraint.goal, 2e-8);
    if (violated) {
        stiffen(walk, item, 1, 5);
        ++walk.verdict.nViolations;
    }
    if (walk.printing) {
        mmPrintf("    Bond length: %-4s %-4s            r  = %9.4f (%9.4f)%s\n", item.labels[0], item.labels[1], r,
                 item.constraint.goal, markOf(violated));
    }
}

void checkAngle(Walk& walk, const Item& item) {
    const double theta = bondAngle(item.at[0], item.at[1], item.at[2]) * degreesPerRadian;
    const bool violated = violates(walk, item, theta - item.constraint.goal, 0.001);
    if (violated) {
        const int round = walk.check.round;
        // In rounds 0 and 1 an angle is stiffened only if nothing before it in the walk was
        // violated; from round 2 on, every violated angle is passed to stiffen. The count must be
        // raised after this test, or the angle would block itself.
        if (round > 1 || (round >= 0 && walk.verdict.nViolations == 0)) stiffen(walk, item, 2, 2);
        ++walk.verdict.nViolations;
    }
    if (walk.printing) {
        mmPrintf("    Bond angle : %-4s %-4s %-4s       th =  %7.3f  ( %7.3f )%s\n", item.labels[0], item.labels[1],
                 item.labels[2], theta, item.constraint.goal, markOf(violated));
    }
}

/// Returns the mark for the report.
const char* thawDihedral(Walk& walk, const Item& item, double deviation) {
    if (walk.check.phase == ThawPhase::Initial) {
        item.constraint.forceScale = thawingScale;
        return "  Initial";
    }
    if (walk.check.phase == ThawPhase::Relaxed) return "  Relaxed";
    // Deviations are in degrees: 80 fails and sets torsionMoved, 60 is reported as distorted, and
    // 50 or less as removed. No force scale changes in this phase.
    if (deviation > 75) {
        walk.verdict.torsionMoved = true;
        return " !Failed!";
    }
    return deviation > 50 ? " Distort!" : "  Removed";
}

const char* holdDihedral(Walk& walk, const Item& item, double deviation) {
    const bool violated = walk.check.round >= 0 && violates(walk, item, deviation, 0.01);
    if (violated) {
        // Dihedrals wait longer than angles: up to round 3 only one that is the first violation of
        // the walk is stiffened.
        if (walk.check.round > 3 || walk.verdict.nViolations == 0) stiffen(walk, item, 3, 1);
        ++walk.verdict.nViolations;
    }
    return markOf(violated);
}

void checkDihedral(Walk& walk, const Item& item) {
    const double phi = dihedralAngle(item.at[0], item.at[1], item.at[2], item.at[3]) * degreesPerRadian;
    // The remainder takes the shorter way round the circle, so the deviation lies between 0 and
    // 180: a dihedral of -179 with a goal of 179 is off by 2 degrees, not 358.
    const double deviation = std::abs(std::remainder(phi - item.constraint.goal, 360.0));
    const char* mark = (item.temporary ? thawDihedral : holdDihedral)(walk, item, deviation);
    if (walk.printing) {
        mmPrintf("    Dihedral   : %-4s %-4s %-4s %-4s  th = %7.2f   (%7.2f  )%s\n", item.labels[0], item.labels[1],
                 item.labels[2], item.labels[3], phi, item.constraint.goal, mark);
    }
}

void printPlanar(const Item& item) {
    const auto& [a, centre, c, d] = item.at;
    // The second atom is the centre. The three angles around it add up to 360 degrees when it lies
    // in the plane of the others and to less when it stands out of it, about 328 for a tetrahedral
    // centre.
    const double sum = bondAngle(a, centre, c) + bondAngle(a, centre, d) + bondAngle(c, centre, d);
    const auto& ids = item.constraint.consAtoms;
    mmPrintf("    Planar  :   %5d%5d%5d%5d  th = %8.3f (sum of angles)\n", ids[0], ids[1], ids[2], ids[3],
             sum * degreesPerRadian);
}

void checkOne(Walk& walk, int index) {
    const ConstraintCheck& check = walk.check;
    MmConstraint& constraint = check.constraints[index];
    const int nAtoms = atomCount(kindOf(constraint));
    if (nAtoms == 0 && walk.printing) {
        mmPrintf("Warning: unknown constraint type in printout [%d]\n", constraint.consType);
    }
    // Must come before the atom numbers are used as indices below, since they count from 1 and
    // come in with the constraint.
    if (!isWellFormed(constraint, walk.molecule.nAtoms)) return;

    // Position in the list decides both flags: the first nInForce constraints are in force, and
    // while a thaw is under way those from firstTemporary on are temporary.
    Item item{.constraint = constraint,
              .inForce = index < check.nInForce,
              .temporary = check.phase != ThawPhase::None && index >= check.firstTemporary};
    for (int k = 0; k < nAtoms; ++k) {
        item.atoms[k] = constraint.consAtoms[k] - 1;
        item.at[k] = coordinatesOf(walk.molecule)[item.atoms[k]];
        item.labels[k] = atomLabel(walk.molecule, item.atoms[k]);
    }
    switch (kindOf(constraint)) {
    case ConstraintKind::Distance: checkDistance(walk, item); break;
    case ConstraintKind::Angle: checkAngle(walk, item); break;
    case ConstraintKind::Dihedral: checkDihedral(walk, item); break;
    case ConstraintKind::Planar:
        if (walk.printing) printPlanar(item);
        break;
    }
}

}  // namespace

ConstraintVerdict checkConstraints(const MmMolecule& molecule, const ConstraintCheck& check) {
    // The leniency is squared along with the rest of the tolerance, so from round 5 of a thaw the
    // deviations themselves may be 50 times as large.
    const double leniency = check.phase != ThawPhase::None && check.round >= 5 ? 50 : 1;
    Walk walk{.molecule = molecule,
              .check = check,
              .printing = isPrinting(molecule),
              .scale = std::pow(10.0, check.round + 1),
              .tolerance = square(molecule.keySettings.tolB / 0.0005 * 0.333 * leniency),
              .nStiffened = CountedVector<int>(molecule.nAtoms)};
    if (walk.printing) {
        mmPrintf("\n\n  Constraint final values:  \n");
        mmPrintf("                                         |  current  (   Goal  )\n");
    }
    const int count = static_cast<int>(check.constraints.size());
    for (int index = 0; index < count; ++index) checkOne(walk, index);
    if (walk.printing && count > 3) mmPrintf("    %d Constraints", count);
    return walk.verdict;
}

}  // namespace qlmin
