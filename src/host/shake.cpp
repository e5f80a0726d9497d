/*
 * Keeps chosen interatomic distances fixed during dynamics by correcting one pair at a time until
 * none needs it. `listShakePairs` must first turn the distance constraints into pairs and goals.
 * `shakePositions` then corrects coordinates together with velocities, and `shakeVelocities`
 * removes the relative motion left along the pairs. Both share one sweep loop and end the process
 * if it does not settle.
 */
#include "host/shake.h"

#include <cmath>
#include <cstdlib>

#include "forcefield/constraints.h"
#include "support/allocation.h"
#include "support/messages.h"
#include "support/molecule_view.h"

namespace qlmin {
namespace {

constexpr int maxSweeps = 500;
// Relative for positions, but an absolute limit on the correction factor for velocities.
constexpr double tolerance = 1e-10;

/// Follows the last pair, because the host may raise `nShake` afterwards.
constexpr int endOfPairs = -1;

// Atom indices count from zero. An inverse mass of zero makes an atom immovable, since `push`
// scales by it.
struct ShakePair {
    int i, j;
    double goalSquared;
    double inverseMassI, inverseMassJ;

    double inverseReducedMass() const { return inverseMassI + inverseMassJ; }
    /// Equal and opposite momenta.
    void push(std::span<Vec3> vectors, Vec3 impulse) const {
        vectors[i] += inverseMassI * impulse;
        vectors[j] -= inverseMassJ * impulse;
    }
};

/// Sweeps over the pairs until correct(pair, sweep) changes none; false when that takes too long.
template <class Correct>
bool sweepUntilSettled(const MmMolecule& molecule, std::span<const double> inverseMasses, Correct&& correct) {
    // Corrections act at once, so a pair that shares an atom with an earlier one sees its new
    // place and may disturb it in turn. Hence a whole sweep without a correction is required.
    const std::ptrdiff_t nPairs = countShakePairs(molecule);
    for (int sweep = 1; sweep <= maxSweeps; ++sweep) {
        bool corrected = false;
        for (std::ptrdiff_t k = 0; k < nPairs; ++k) {
            const int i = molecule.shakePairs[2 * k];
            const int j = molecule.shakePairs[2 * k + 1];
            const ShakePair pair{i, j, square(molecule.shakeDistances[k]), inverseMasses[i], inverseMasses[j]};
            // Two immovable atoms are skipped, as the corrections divide by this sum.
            if (pair.inverseReducedMass() > 0) corrected |= correct(pair, sweep);
        }
        if (!corrected) return true;
    }
    return false;
}

}  // namespace

void listShakePairs(MmMolecule& molecule) {
    freeAndClear(molecule.shakePairs);
    freeAndClear(molecule.shakeDistances);
    if (molecule.nConstraints <= 0) return;

    const auto room = static_cast<std::size_t>(molecule.nConstraints);
    molecule.shakeDistances = countedArray<double>(room);
    // Sized for the case that all constraints are distances, plus the end mark. With three
    // constraints of which two qualify, the mark goes to index 4 of 7.
    molecule.shakePairs = countedArray<int32_t>(2 * room + 1);
    int32_t* atoms = molecule.shakePairs;
    double* distance = molecule.shakeDistances;
    for (const MmConstraint& constraint : std::span(molecule.constraints, room)) {
        // Skipped constraints leave no gap, so distance `k` still belongs to atoms `2k` and `2k +
        // 1`.
        if (kindOf(constraint) != ConstraintKind::Distance || !isWellFormed(constraint, molecule.nAtoms)) continue;
        *atoms++ = constraint.consAtoms[0] - 1;
        *atoms++ = constraint.consAtoms[1] - 1;
        *distance++ = constraint.goal;
    }
    *atoms = endOfPairs;
}

// The smaller of `nShake` and the listed pairs: 10 with four listed gives 4, and the -1 set during
// an optimisation gives 0.
int countShakePairs(const MmMolecule& molecule) {
    if (molecule.shakePairs == nullptr) return 0;
    int count = 0;
    while (count < molecule.nShake && molecule.shakePairs[std::ptrdiff_t{2} * count] != endOfPairs) ++count;
    return count;
}

void shakePositions(const MmMolecule& molecule, std::span<Vec3> velocities, std::span<const double> inverseMasses) {
    const std::span<Vec3> xyz = coordinatesOf(molecule);
    const bool settled = sweepUntilSettled(molecule, inverseMasses, [&](const ShakePair& pair, int sweep) {
        const Vec3 r = xyz[pair.i] - xyz[pair.j];
        const double shortfall = pair.goalSquared - squaredLength(r);
        // The factor 2 turns a relative error in the distance into one in its square.
        if (!(std::abs(shortfall) > 2 * tolerance * pair.goalSquared)) return false;
        // Below a thousandth of the goal distance, the direction of `r` is no longer usable and
        // the division below would give huge moves.
        if (squaredLength(r) < 1e-6 * pair.goalSquared) {
            mmPrintf(" %d th iteration cycle of SHAKE", sweep);
            mmPrintf("SHAKing for molecule %d and %d not accomplished- deviation too large", pair.i + 1, pair.j + 1);
            std::exit(EXIT_FAILURE);
        }
        // Solves for the squared distance to first order, so repeats are needed. With a goal of 1,
        // a distance of 1.1 and inverse masses of 1, each atom moves about 0.048, leaving 1.0045.
        const Vec3 move = shortfall / (2 * pair.inverseReducedMass() * squaredLength(r)) * r;
        pair.push(xyz, move);
        // The velocities must match the displacement made within this step, so `dynStep` must not
        // be zero.
        pair.push(velocities, move / molecule.keySettings.dynStep);
        return true;
    });
    if (settled) return;
    mmPrintf("Too many iteration cycles (%d) for SHAKE", maxSweeps + 1);
    std::exit(EXIT_FAILURE);
}

void shakeVelocities(const MmMolecule& molecule, std::span<Vec3> velocities, std::span<const double> inverseMasses) {
    const std::span<const Vec3> xyz = coordinatesOf(molecule);
    const bool settled = sweepUntilSettled(molecule, inverseMasses, [&](const ShakePair& pair, int /*sweep*/) {
        const Vec3 r = xyz[pair.i] - xyz[pair.j];
        // Uses the goal in place of the actual squared length, which assumes that the positions
        // already satisfy the constraints. With `r` of length 1, inverse masses of 1 and atoms
        // separating at 0.4, the rate is -0.2 and the separation speed becomes zero.
        const double rate =
            -vecDot(r, velocities[pair.i] - velocities[pair.j]) / (pair.inverseReducedMass() * pair.goalSquared);
        if (!(std::abs(rate) > tolerance)) return false;
        pair.push(velocities, rate * r);
        return true;
    });
    if (settled) return;
    mmPrintf("Too many iteration cycle for SHAKE");
    std::exit(EXIT_FAILURE);
}

}  // namespace qlmin
