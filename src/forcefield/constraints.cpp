/*
 * Puts constraints on top of a finished force field: the ordinary term on the same atoms, where
 * there is one, is switched off, erased or given a new constant, and a restraining term is added
 * where needed. setConstraints undoes earlier constraints, saves the terms and two of the pair
 * lists, and only then changes them; clearConstraints moves the saved copy back and sorts the
 * nonbonded pairs again. The copy in ctx.unconstrained is both the way back and the sign that
 * there is something to undo, so nothing may alter the terms before it is taken.
 */
#include "forcefield/constraints.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "energy/pair_classes.h"
#include "forcefield/rigid_groups.h"
#include "support/constants.h"

namespace qlmin {
namespace {

// The force constants at a force scale of 0, in the units of the terms that they go into.
constexpr double distanceBase = 500;
constexpr double harmonicAngleBase = 10;
constexpr double cosineAngleBase = 5;
constexpr double dihedralBase = 500;
constexpr double planarBase = 10;
// Used only for a ligand point whose own constant is 0.
constexpr double explicitLigandPointK = 9.5;

double forceConstant(const MmConstraint& constraint, double base) {
    // A positive scale is itself the constant, while zero or a negative one strengthens the base.
    // With a base of 500, a scale of 20 gives 20, 0 gives 500 and -1 gives 1000.
    return constraint.forceScale > 0 ? constraint.forceScale : base * (1 - constraint.forceScale);
}

/// A scale between -0.99 and 0 weakens the constraint, which is how THAW relaxes it.
double dihedralForceConstant(const MmConstraint& constraint) {
    const double scale = constraint.forceScale;
    // A scale of -0.2 gives 100, but -0.99 falls outside the range and gives 500 × 1.99 = 995.
    return scale > -0.99 && scale < 0 ? -scale * dihedralBase : forceConstant(constraint, dihedralBase);
}

bool listsConstraints(const FFContext& ctx) { return ctx.printLevel >= 2; }

void reportOverride(const FFContext& ctx, const char* term) {
    if (ctx.printLevel >= 3) mmPrintf("%22s Overriding previous %s term\n", "", term);
}

/// Null when there is none.
template <class Term, class Predicate>
Term* findTerm(CountedVector<Term>& terms, Predicate&& matches) {
    // Only the first match is returned, and the pointer is good only until the vector grows.
    const auto found = std::ranges::find_if(terms, matches);
    return found == terms.end() ? nullptr : &*found;
}

LigandPoint* ligandPointAt(FFContext& ctx, int atom) {
    return findTerm(ctx.terms.ligandPoints, [&](const LigandPoint& point) { return point.atom == atom; });
}

/// Frees the point from its centroid and ties it there with a spring.
void markLigandPointExplicit(FFContext& ctx, int atom) {
    // An atom that is no ligand point is left alone, so callers pass all their atoms. A constant
    // of 0 becomes 9.5 and one of -4 becomes 4; a second call changes nothing.
    if (LigandPoint* point = ligandPointAt(ctx, atom)) {
        point->ligandPointK = point->ligandPointK == 0 ? explicitLigandPointK : std::abs(point->ligandPointK);
    }
}

/// Switches off the bonds from `partner` to the members of the ligand point at `atom`.
void dropEtaBondTerms(FFContext& ctx, int atom, int partner) {
    const LigandPoint* point = ligandPointAt(ctx, atom);
    if (point == nullptr) return;
    for (const int member : point->members()) {
        if (const int bond = findBondIndex(ctx.terms, partner, member); bond != noBond) {
            // The absolute value is taken first, so a bond that was switched off before is not
            // switched on again by a second constraint.
            ctx.terms.bondAtoms[bond].bondK = -std::abs(ctx.terms.bondAtoms[bond].bondK);
        }
    }
}

/// A pair beyond the near class keeps its interaction.
void excludeClosePair(PairClasses& pairs, int i, int j) {
    // This happens even for a pair in neither of the close lists below.
    removePair(pairs.pairs14, i, j);
    for (PairList* list : {&pairs.touchPairs, &pairs.nearPairs}) {
        if (!hasPair(*list, i, j)) continue;
        // The exclusion is recorded in a list that setConstraints has saved, so clearConstraints
        // can take it back.
        addPair(pairs.excludedPairs, i, j);
        removePair(*list, i, j);
        --pairs.nNonbondedPairs;
    }
}

void addDistance(FFContext& ctx, const MmConstraint& constraint, int i, int j) {
    if (listsConstraints(ctx)) {
        mmPrintf("    Bond length: %4s -%4s %13s r= %8.3f  sigma = %7.2f\n", ctx.label(i), ctx.label(j), "",
                 constraint.goal, constraint.forceScale);
    }
    if (const int bond = findBondIndex(ctx.terms, i, j); bond != noBond) {
        reportOverride(ctx, "bond stretch");
        // The term is zeroed and not erased, because angles, torsions and firstBondOfAtom refer to
        // bonds by their index, which erasing would shift.
        ctx.terms.bondAtoms[bond].bondK = 0;
        // Either end may be the ligand point, hence both calls.
        dropEtaBondTerms(ctx, i, j);
        dropEtaBondTerms(ctx, j, i);
    } else {
        excludeClosePair(ctx.pairs, i, j);
    }
    // Pushed directly and not through appendBond: the constraint lies behind the force-field bonds
    // and is not counted among the quartic or harmonic ones.
    ctx.terms.bondAtoms.push_back(
        {std::min(i, j), std::max(i, j), forceConstant(constraint, distanceBase), constraint.goal});
    for (const int atom : {i, j}) markLigandPointExplicit(ctx, atom);
}

/// Switches off the term of this angle, if the list has one.
template <class Term>
bool overrideAngle(const FFContext& ctx, CountedVector<Term>& terms, double Term::*constant, const Angle& angle) {
    // The centre must agree but the ends may be swapped, so 3-1-5 matches 5-1-3. The caller names
    // the field to zero, since the angle types call their constant differently.
    Term* term = findTerm(terms, [&](const Angle& other) {
        return other.j == angle.j && std::minmax(other.i, other.k) == std::minmax(angle.i, angle.k);
    });
    if (term == nullptr) return false;
    reportOverride(ctx, "angle bend");
    term->*constant = 0;
    return true;
}

void addCosineAngle(FFContext& ctx, const MmConstraint& constraint, Angle angle) {
    ValenceTerms& terms = ctx.terms;
    // The MMFF list is searched by plain atoms. Only when it has no such angle are ends that are
    // ligand points recoded for the Fourier list, and the constraint added below then uses the
    // recoded ends as well.
    if (!overrideAngle(ctx, terms.mmffAngleAtoms, &MmffAngleTerm::ka, angle)) {
        for (int* end : {&angle.i, &angle.k}) {
            const LigandPoint* point = ligandPointAt(ctx, *end);
            // The distance from the start of the vector is the index of the point, which is what
            // ligandEnd takes.
            if (point != nullptr) *end = ligandEnd(static_cast<int>(point - terms.ligandPoints.data()));
        }
        overrideAngle(ctx, terms.fourierAngleAtoms, &FourierAngleTerm::K, angle);
    }
    // At a scale of 0 this is about 5 × 3283 × 0.01 = 164.
    const double k = forceConstant(constraint, cosineAngleBase) * square(termDegreesPerRadian) * 0.01;
    terms.fourierConsAtoms.push_back(cosineWell(angle, k, constraint.goal * termRadiansPerDegree));
}

void addAngle(FFContext& ctx, const MmConstraint& constraint, int i, int j, int k) {
    if (listsConstraints(ctx)) {
        mmPrintf("    Bond angle : %4s -%4s -%4s %7sth= %8.3f  sigma = %7.2f\n", ctx.label(i), ctx.label(j),
                 ctx.label(k), "", constraint.goal, constraint.forceScale);
    }
    // Swapped after the report, which shows the atoms as given, but before the bond lookups, so
    // that bondIJ belongs to the new i. A bond index may be noBond, as the atoms need not be
    // bonded.
    if (k < i) std::swap(i, k);
    ValenceTerms& terms = ctx.terms;
    const Angle angle{i, j, k, findBondIndex(terms, i, j), findBondIndex(terms, j, k)};
    if (isMmffFamily(ctx.forceField())) {
        addCosineAngle(ctx, constraint, angle);
    } else {
        // The result is ignored, because the constraint is added whether or not an ordinary term
        // existed.
        overrideAngle(ctx, terms.angleAtoms, &HarmonicAngleTerm::ka, angle);
        // The constant goes from per square degree to per square radian: the base of 10 becomes
        // about 32830.
        terms.angleConsAtoms.push_back({angle, constraint.goal * termRadiansPerDegree,
                                        forceConstant(constraint, harmonicAngleBase) * square(termDegreesPerRadian)});
    }
}

void addDihedral(FFContext& ctx, const MmConstraint& constraint, std::array<int, 4> atoms) {
    // Torsions are listed with the lower middle atom first, as forEachTorsionAround takes them
    // from bonds with i < j. Turning 8-6-2-1 into 1-2-6-8 keeps the angle and lets the exact
    // comparison below find the existing term.
    if (atoms[2] < atoms[1]) std::ranges::reverse(atoms);
    const auto [i, j, k, l] = atoms;
    if (listsConstraints(ctx)) {
        mmPrintf("    Dihedral   : %4s -%4s -%4s -%4s %1sth= %8.3f  sigma = %7.2f\n", ctx.label(i), ctx.label(j),
                 ctx.label(k), ctx.label(l), "", constraint.goal, constraint.forceScale);
    }
    ValenceTerms& terms = ctx.terms;
    const auto onSameAtoms = [&](const Dihedral& other) {
        return std::array{other.i, other.j, other.k, other.l} == atoms;
    };
    // Every torsion term on exactly these four atoms is erased; others around the same middle bond
    // stay.
    if (std::erase_if(terms.torsionAtoms, onSameAtoms) > 0) reportOverride(ctx, "torsion");

    const Dihedral dihedral{
        i, j, k, l, findBondIndex(terms, i, j), findBondIndex(terms, j, k), findBondIndex(terms, k, l)};
    const double phi0 = constraint.goal * termRadiansPerDegree;
    terms.dihedralConsAtoms.push_back(
        {dihedral, phi0, std::cos(phi0), std::sin(phi0), dihedralForceConstant(constraint)});
    for (const int atom : atoms) markLigandPointExplicit(ctx, atom);
}

void addPlanar(FFContext& ctx, const MmConstraint& constraint, std::array<int, 4> atoms) {
    const auto [i, j, k, l] = atoms;
    if (listsConstraints(ctx)) {
        mmPrintf("    Planar     : %4s -%4s -%4s -%4s %1s r= %8.3f  sigma = %7.2f\n", ctx.label(i), ctx.label(j),
                 ctx.label(k), ctx.label(l), "", constraint.goal, constraint.forceScale);
    }
    ValenceTerms& terms = ctx.terms;
    const double constant = forceConstant(constraint, planarBase);
    // The second atom is the centre and must agree, while the outer three may come in any order. A
    // term that is found takes the new constant in place, so the centre does not get two terms.
    OopTerm* term = findTerm(terms.oopAtoms, [&](const OopTerm& other) {
        return other.j == atoms[1] &&
               std::ranges::is_permutation(std::array{other.i, other.j, other.k, other.l}, atoms);
    });
    if (term != nullptr) {
        reportOverride(ctx, "torsion");
        term->oopK = constant;
    } else {
        terms.oopAtoms.push_back(
            {i, j, k, l, findBondIndex(terms, j, i), findBondIndex(terms, j, k), findBondIndex(terms, j, l), constant});
    }
    for (const int atom : atoms) markLigandPointExplicit(ctx, atom);
}

void addConstraints(FFContext& ctx, std::span<const MmConstraint> constraints) {
    if (listsConstraints(ctx)) mmPutText("\nMinimization performed under the following constraints:\n");
    for (const MmConstraint& constraint : constraints) {
        // A malformed constraint is skipped without a message and the others still apply. The
        // check must come before the atom numbers are used as indices.
        if (!isWellFormed(constraint, ctx.nAtoms)) continue;
        std::array<int, 4> atoms{};
        // Constraints number atoms from 1, the context from 0. Slots beyond the atom count stay 0
        // and are not read.
        for (int a = 0; a < atomCount(kindOf(constraint)); ++a) atoms[a] = constraint.consAtoms[a] - 1;
        switch (kindOf(constraint)) {
        case ConstraintKind::Distance: addDistance(ctx, constraint, atoms[0], atoms[1]); break;
        case ConstraintKind::Angle: addAngle(ctx, constraint, atoms[0], atoms[1], atoms[2]); break;
        case ConstraintKind::Dihedral: addDihedral(ctx, constraint, atoms); break;
        case ConstraintKind::Planar: addPlanar(ctx, constraint, atoms); break;
        }
    }
}

}  // namespace

bool isWellFormed(const MmConstraint& constraint, int nAtoms) {
    // Only the entries that this kind uses are checked; a kind with no atoms leaves the span empty
    // and is refused.
    const auto ids = std::span(constraint.consAtoms).first(atomCount(kindOf(constraint)));
    // With 10 atoms, the pair 4, 7 passes, while 0, 7 and 4, 11 are out of range and 4, 4 names
    // one atom twice.
    const auto namesOneAtom = [&](int32_t id) { return id >= 1 && id <= nAtoms && std::ranges::count(ids, id) == 1; };
    // A planar constraint needs no goal, since addPlanar only prints it.
    const bool hasGoal = std::isfinite(constraint.goal) || kindOf(constraint) == ConstraintKind::Planar;
    return !ids.empty() && std::ranges::all_of(ids, namesOneAtom) && hasGoal && std::isfinite(constraint.forceScale);
}

State setConstraints(FFContext& ctx, std::span<const MmConstraint> constraints, std::span<const Vec3> xyz) {
    // Old constraints go first; otherwise the copy saved below would contain them and there would
    // be no way back to the plain force field.
    if (ctx.unconstrained) {
        if (const State state = clearConstraints(ctx, xyz); failed(state)) return state;
    }
    const bool partial = (ctx.keyFlags & KeyFlag::Partial) != 0;
    const bool constrained = (ctx.keyFlags & KeyFlag::Constrain) != 0 && !constraints.empty();
    // With nothing to apply, the call has only cleared what was there before.
    if (!partial && !constrained) return State::Success;

    // What the constraints will hide or add to, kept to go back to.
    const State saved = guardAllocation("Unable to allocate memory in Merck ForceField Calc. (2)\n", [&] {
        // This is a full copy, made while the terms are still untouched, so a failed allocation
        // here leaves them as they were.
        ctx.unconstrained = UnconstrainedForceField{ctx.terms, ctx.pairs.pairs14, ctx.pairs.excludedPairs};
    });
    if (failed(saved)) return saved;
    return guardAllocation("Unable to allocate space to store constraints\n", [&] {
        // Marked before the first change, so that it also holds if an allocation fails halfway;
        // the saved copy remains for clearConstraints in that case.
        ctx.hessian.stale = true;
        // Runs before the constraints are added, so their terms are not among those it is given to
        // hide.
        if (partial) hideRigidTerms(ctx, *ctx.unconstrained);
        if (constrained) addConstraints(ctx, constraints);
    });
}

State clearConstraints(FFContext& ctx, std::span<const Vec3> xyz) {
    if (ctx.unconstrained) {
        ctx.terms = std::move(ctx.unconstrained->terms);
        ctx.pairs.pairs14 = std::move(ctx.unconstrained->pairs14);
        ctx.pairs.excludedPairs = std::move(ctx.unconstrained->excludedPairs);
        // Emptied so that a second call does not restore from lists that have been moved away.
        ctx.unconstrained.reset();
        ctx.hessian.stale = true;

        // An evaluation keeps the results of the groups that it has no terms for.
        ctx.energy.energyComponents[Slot::Constraints] = 0;
        std::ranges::fill(ctx.energy.gradientBuffers[Buffer::Constraints], Vec3{});
    }
    // Done even when nothing was saved, and after the exclusions are back in place, so that the
    // sorting works from the restored lists.
    return sortNonbondedPairs(ctx, xyz);
}

}  // namespace qlmin
