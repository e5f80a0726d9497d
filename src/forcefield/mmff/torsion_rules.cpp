/*
 * Works out four barrier heights for a torsion from the properties of its two middle atoms.
 * `estimateTorsion` first turns away torsions with a linear stretch or unknown types, then hands
 * the middle pair to `barrierByRule`, where the first rule that fits decides. An empty result is
 * itself an answer, no term, and not a request to try the next rule.
 */
#include "forcefield/mmff/torsion_rules.h"

#include <algorithm>
#include <cmath>

#include "forcefield/mmff/terms.h"
#include "support/elements.h"

namespace qlmin {
namespace {

/// An element's share of a barrier to rotation about a pi bond, kcal/mol.
double torsionUValue(int element) { return element <= Element::Ne ? 2.0 : 1.25; }

/// The same about a sigma bond.
double torsionVValue(int element) {
    switch (element) {
    case Element::Dummy: return 0;
    case Element::C: return 2.12;
    case Element::N: return 1.5;
    case Element::O: return 0.2;
    case Element::Si: return 1.22;
    case Element::P: return 2.4;
    case Element::S: return 0.48;
    case Element::Se:
    case Element::Te: return 0.6;
    default: return 1.2;
    }
}

// The result goes into the second, twofold slot. Two carbons with a pi order of 1 give 6 * 1 *
// sqrt(2 * 2) = 12.
Barriers piBarrier(const MmffTypeProps& j, const MmffTypeProps& k, double piOrder, char rule) {
    return {{0, 6 * piOrder * std::sqrt(torsionUValue(j.aspec) * torsionUValue(k.aspec)), 0, 0}, rule};
}

/// The barrier of the bond, shared out among its torsions.
double sigmaShare(const MmffTypeProps& j, const MmffTypeProps& k) {
    // Counting at least two neighbours keeps the divisor at 1 or more. Two carbons of four
    // neighbours have 3 * 3 = 9 torsions between them, so each gets 2.12 / 9, about 0.236.
    const auto nOuter = [](const MmffTypeProps& atom) { return std::max(atom.crd, 2) - 1.0; };
    return std::sqrt(torsionVValue(j.aspec) * torsionVValue(k.aspec)) / (nOuter(j) * nOuter(k));
}

Barriers threefoldBarrier(const MmffTypeProps& j, const MmffTypeProps& k, char rule) {
    return {{0, 0, sigmaShare(j, k), 0}, rule};
}

/// About a bond from a tetrahedral atom, which turns freely against a pi system.
std::optional<Barriers> tetrahedralBarrier(const MmffTypeProps& tetrahedral, const MmffTypeProps& other, char rule) {
    if (other.crd == 3 && (other.val == 4 || other.val == resonantValence || other.mltb != 0)) return std::nullopt;
    if (other.crd == 2 && (other.val == 3 || other.mltb != 0)) return std::nullopt;
    return threefoldBarrier(tetrahedral, other, rule);
}

/// The pi order of a single bond from a multiple bond to another, or to a lone pair.
double conjugatedPiOrder(const MmffTypeProps& j, const MmffTypeProps& k) {
    const auto inFirstRow = [](int element) { return element >= Element::Li && element <= Element::F; };
    const auto fromLonePair = [&](const MmffTypeProps& acceptor) {
        if (acceptor.mltb == 1) return 0.5;
        return inFirstRow(j.aspec) && inFirstRow(k.aspec) ? 0.3 : 0.15;
    };
    // `canConjugate` has passed by now. Lone pairs come before the plain pair of multiple bonds: a
    // nitrogen with one beside a carbon of `mltb` 2 gets 0.3, hence a barrier of 6 * 0.3 * 2 =
    // 3.6.
    if (j.pilp != 0 && k.mltb != 0) return fromLonePair(k);
    if (k.pilp != 0 && j.mltb != 0) return fromLonePair(j);
    const bool bothCarbon = j.aspec == Element::C && k.aspec == Element::C;
    return (j.mltb == 1 || k.mltb == 1) && !bothCarbon ? 0.4 : 0.15;
}

/// Peroxides and disulfides prefer a right angle.
Barriers saturatedBarrier(const MmffTypeProps& j, const MmffTypeProps& k) {
    // A negative twofold term has its minimum at 90 degrees. O-O gives -2, S-S gives -8 and O-S
    // gives -sqrt(2 * 8) = -4; any other element makes the product 0.
    const auto wValue = [](int element) { return element == Element::O ? 2.0 : element == Element::S ? 8.0 : 0.0; };
    const double product = wValue(j.aspec) * wValue(k.aspec);
    return product > 0 ? Barriers{{0, -std::sqrt(product), 0, 0}, 'h'} : threefoldBarrier(j, k, 'h');
}

Barriers aromaticBarrier(const MmffTypeProps& j, const MmffTypeProps& k) {
    // Two carbons of equal valence without lone pairs get 6 * 0.5 * 2 = 6. A nitrogen of valence 3
    // with a lone pair beside a carbon of valence 4 gets the order 0.5 * 0.3 = 0.15, hence 1.8.
    const double strength = (j.val == 3 && k.val == 4) || (j.val == 4 && k.val == 3) ? 0.5 : 1;
    return piBarrier(j, k, strength * (j.pilp == 0 && k.pilp == 0 ? 0.5 : 0.3), 'b');
}

bool sharesDoubleBond(const MmffTypeProps& j, const MmffTypeProps& k) {
    return (j.mltb == 2 && k.mltb != 0) || (k.mltb == 2 && j.mltb != 0);
}

/// A multiple bond beside another, or beside a lone pair.
bool canConjugate(const MmffTypeProps& j, const MmffTypeProps& k) {
    return (j.mltb != 0 && (k.mltb != 0 || k.pilp != 0)) || (k.mltb != 0 && j.pilp != 0);
}

/// Asked of both ends alike, so that the order of the atoms does not matter.
bool isHypervalent(const MmffTypeProps& atom) {
    return atom.crd > 3 || atom.geometry == Geometry::TrigonalBipyramidal || atom.geometry == Geometry::Octahedral;
}

std::optional<Barriers> barrierByRule(const MmffTypeProps& j, const MmffTypeProps& k, int bondClass, int bondType) {
    if (bondClass == BondClass::Plain) {
        if (j.arom == 1 && k.arom == 1) return aromaticBarrier(j, k);
        // Equal `mltb` means 2 on both ends here, which earns the full order.
        if (sharesDoubleBond(j, k)) return piBarrier(j, k, j.mltb == k.mltb ? 1.0 : 0.4, 'c');
    }
    if (j.crd == 4 && k.crd == 4) return threefoldBarrier(j, k, 'd');
    if (j.crd == 4) return tetrahedralBarrier(j, k, 'e');
    if (k.crd == 4) return tetrahedralBarrier(k, j, 'f');
    // Four-coordinate atoms have returned by now, so `crd` above 3 means five or more. The share
    // goes into the fourfold slot, which the other rules leave at 0.
    if (isHypervalent(j) || isHypervalent(k)) return Barriers{{0, 0, 0, sigmaShare(j, k)}, 'x'};

    if (canConjugate(j, k) && (bondClass == BondClass::Conjugated || bondType == BondType::Single)) {
        if (j.pilp == 1 && k.pilp == 1) return std::nullopt;
        return piBarrier(j, k, conjugatedPiOrder(j, k), 'g');
    }
    return saturatedBarrier(j, k);
}

/// Whether two bonds make a linear angle term. Those are listed by ascending first bond.
bool inLine(const ValenceTerms& terms, int bondA, int bondB) {
    const auto listed = [&](int first, int second) {
        const auto& angles = terms.linearAngleAtoms;
        // The search needs the list sorted by `bondIJ`. It then walks the run of equal first
        // bonds, since one bond can start several linear angles.
        auto angle = std::ranges::lower_bound(angles, first, {}, &Angle::bondIJ);
        for (; angle != angles.end() && angle->bondIJ == first; ++angle) {
            if (angle->bondJK == second) return true;
        }
        return false;
    };
    // An angle may be listed from either end, so both orders are tried.
    return listed(bondA, bondB) || listed(bondB, bondA);
}

}  // namespace

std::optional<Barriers> estimateTorsion(const FFContext& ctx, const Dihedral& dihedral) {
    const auto [i, j, k, l, bondIJ, bondJK, bondKL] = dihedral;
    const int bondType = ctx.bondTable.getBondType(j, k);
    if (std::min({ctx.bondTable.getBondType(i, j), bondType, ctx.bondTable.getBondType(k, l)}) < BondType::Single) {
        return std::nullopt;
    }
    const MmffTypeProps& atJ = propsOf(ctx, j);
    const MmffTypeProps& atK = propsOf(ctx, k);
    // With three successive atoms in a line the dihedral angle is undefined.
    if (atJ.lin == 1 || atK.lin == 1 || inLine(ctx.terms, bondIJ, bondJK) || inLine(ctx.terms, bondJK, bondKL)) {
        return std::nullopt;
    }
    const bool illDefined = std::min({typeOf(ctx, i), typeOf(ctx, j), typeOf(ctx, k), typeOf(ctx, l)}) < 1 ||
                            atJ.geometry == Geometry::Unknown || atK.geometry == Geometry::Unknown;
    // An aromatic middle atom overrides this, so a torsion with an untyped end can still reach the
    // rules.
    if (illDefined && atJ.arom == 0 && atK.arom == 0) return std::nullopt;
    return barrierByRule(atJ, atK, ctx.terms.bondAtoms[bondJK].bondMmffType, bondType);
}

}  // namespace qlmin
