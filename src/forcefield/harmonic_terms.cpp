/*
 * Converts stretch, bend, out-of-plane and torsion parameters to the stored units and appends them
 * as terms, then derives further data from the finished lists. Reference angles are looked up
 * among the stored bends, and the 1-4 list is made from the torsion paths less the pairs that are
 * bonded or share an angle. The stretches and bends must therefore be complete before `restAngles`
 * or `list14Pairs` is called.
 */
#include "forcefield/harmonic_terms.h"

#include <algorithm>
#include <utility>

#include "support/constants.h"

namespace qlmin {
namespace {

double restAngle(const ValenceTerms& terms, Angle angle, double withoutTerm) {
    // The search compares the bonds in order, so the angle is turned to start at its lower end
    // atom and its bonds turn with it: 7-3-2 over bonds 5 and 1 becomes 2-3-7 over bonds 1 and 5.
    if (angle.i > angle.k) {
        std::swap(angle.i, angle.k);
        std::swap(angle.bondIJ, angle.bondJK);
    }
    // The list is sorted by its first bond.
    auto term = std::ranges::lower_bound(terms.angleAtoms, angle.bondIJ, {}, &Angle::bondIJ);
    // Several angles can share a first bond, so the whole run of equal `bondIJ` is searched for
    // the second one.
    for (; term != terms.angleAtoms.end() && term->bondIJ == angle.bondIJ; ++term) {
        if (term->bondJK == angle.bondJK) return term->theta0 * termDegreesPerRadian;
    }
    return withoutTerm;
}

// Starts from a copy of the ligand's excluded pairs, so the context's own list stays as it is.
PairList closePairs(const FFContext& ctx) {
    CountedVector<AtomPair> pairs;
    pairs.reserve(ctx.terms.bondAtoms.size() + ctx.terms.angleAtoms.size());
    for (const BondTerm& bond : ctx.terms.bondAtoms) pairs.push_back({bond.i, bond.j});
    for (const Angle& angle : ctx.terms.angleAtoms) pairs.push_back({angle.i, angle.k});
    PairList list = ctx.pairs.ligandAnglePairs;
    addPairs(list, pairs);
    return list;
}

}  // namespace

void appendStretch(ValenceTerms& terms, int i, int j, Stretch stretch) {
    appendBond(terms, BondForm::Harmonic, {i, j, stretch.k / kcalPerMdyneAngstrom, stretch.r0});
}

void appendBend(ValenceTerms& terms, const Angle& angle, Bend bend) {
    terms.angleAtoms.push_back({angle, bend.theta0 * termRadiansPerDegree, bend.k / bendUnit});
}

void appendOop(ValenceTerms& terms, OopTerm term, double k) {
    term.oopK = 0.5 * k;
    terms.oopAtoms.push_back(term);
}

void appendTorsion(ValenceTerms& terms, const Dihedral& path, Twist twist) {
    TorsionTerm term{path, {}, twist.constant};
    // Periodicities 1 to 4 map to indices 0 to 3; a periodicity of 0 would write before the array.
    term.torsionV[twist.periodicity - 1] = twist.V;
    terms.torsionAtoms.push_back(term);
    terms.torsionConstSum += twist.constant;
}

double currentAngle(std::span<const Vec3> xyz, const Angle& angle) {
    return bondAngle(xyz[angle.i], xyz[angle.j], xyz[angle.k]) * degreesPerRadian;
}

RestAngles restAngles(const ValenceTerms& terms, const Dihedral& path, double withoutTerm) {
    return {restAngle(terms, {path.i, path.j, path.k, path.bondIJ, path.bondJK}, withoutTerm),
            restAngle(terms, {path.j, path.k, path.l, path.bondJK, path.bondKL}, withoutTerm)};
}

State list14Pairs(FFContext& ctx) {
    return guardAllocation("Could not allocate memory for list of 14 interactions\n", [&] {
        CountedVector<AtomPair> ends;
        ends.reserve(ctx.terms.torsionAtoms.size());
        forEachTorsion(ctx, [&](const Dihedral& path) {
            // Ordering the ends gives a path and its reverse the same pair: 9 and 4 become (4, 9).
            ends.push_back({std::min(path.i, path.l), std::max(path.i, path.l)});
        });
        addPairs(ctx.pairs.pairs14, ends);

        // In a four-membered ring the ends of a torsion are also bonded, and in a five-membered
        // ring they share an angle. Subtracting must follow the adding, or such pairs would stay
        // in the list.
        const PairList close = closePairs(ctx);
        subtractPairList(ctx.pairs.pairs14, close);
        subtractPairList(ctx.pairs.angle14Pairs, close);
    });
}

}  // namespace qlmin
