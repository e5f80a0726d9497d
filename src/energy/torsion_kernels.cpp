// Torsions and dihedral constraints. They are differentiated through the angle itself, which has no singularity at 0°
// or 180°; see Blondel and Karplus, J. Comput. Chem. 17, 1132 (1996).
#include <cmath>

#include "energy/chain_rule.h"
#include "energy/valence_kernels.h"
#include "platform/vectorise.h"

namespace qlmin {
namespace {

/// Å⁴; below this squared normal three atoms count as collinear.
constexpr double collinearNormal2 = 1e-5;

/// The cosine and the sine of an angle.
struct Phase {
    double cos = 0, sin = 0;
};

constexpr Phase operator+(Phase a, Phase b) { return {a.cos * b.cos - a.sin * b.sin, a.sin * b.cos + a.cos * b.sin}; }

/// Halgren, J. Comput. Chem. 17, 490 (1996), eq. 7, and a fourfold term.
constexpr Curve torsionSeries(const std::array<double, 4>& v, Phase one) {
    const Phase two = one + one;
    const Phase three = two + one;
    const Phase four = two + two;
    return 0.5 * Curve{v[0] * (1 + one.cos) + v[1] * (1 - two.cos) + v[2] * (1 + three.cos) + v[3] * (1 + four.cos),
                       -v[0] * one.sin + 2 * v[1] * two.sin - 3 * v[2] * three.sin - 4 * v[3] * four.sin,
                       -v[0] * one.cos + 4 * v[1] * two.cos - 9 * v[2] * three.cos - 16 * v[3] * four.cos};
}

constexpr Curve dihedralRestraint(const DihedralConstraintTerm& term, Phase phi) {
    const Phase deviation = phi + Phase{term.cosPhi0, -term.sinPhi0};
    // Near the goal 1 - cos loses its digits, and a stiffened K would magnify the rounding until the line search could
    // no longer see a descent.
    const double versine = deviation.cos > 0 ? square(deviation.sin) / (1 + deviation.cos) : 1 - deviation.cos;
    return term.K * Curve{versine, deviation.sin, deviation.cos};
}

/// How φ depends on one of the outer atoms: it is the polar angle of that atom about the central bond.
struct OuterAtom {
    Vec3 bond;      ///< from the inner atom to it
    Vec3 gradient;  ///< ∂φ/∂bond
    double turn;    ///< +1 when φ grows as the atom turns clockwise about j → k, else -1
};

struct OuterBlocks {
    Mat3 bondBond, bondAxis, axisAxis;
};

/// The second derivatives of one outer atom's part of φ, in its bond and in the axis j → k.
OuterBlocks outerBlocks(const OuterAtom& atom, const Arm& axis) {
    const Vec3 dual = square(axis.inverse) * axis.d;
    const double along = vecDot(atom.bond, dual);
    const Mat3 bondBond = symmetricOuter(atom.gradient, atom.turn * axis.inverse * vecCross(axis.d, atom.gradient));
    const Mat3 bondAxis = -along * bondBond - outer(dual, atom.gradient);
    const Vec3 alongGradient = square(axis.inverse) * atom.bond - 2 * along * dual;
    return {bondBond, bondAxis, -along * bondAxis - outer(atom.gradient, alongGradient)};
}

/// The derivatives of φ in the arms from j to i, k and l. The last arm is the axis plus the bond k → l.
template <Derivatives level>
Jet<3, level> dihedralDerivatives(const OuterAtom& i, const Arm& axis, const OuterAtom& l) {
    Jet<3, level> phi;
    if constexpr (level >= Derivatives::First) {
        const Vec3 dual = square(axis.inverse) * axis.d;
        phi.first = {i.gradient, -vecDot(i.bond, dual) * i.gradient - (1 + vecDot(l.bond, dual)) * l.gradient,
                     l.gradient};
    }
    if constexpr (level == Derivatives::Second) {
        const OuterBlocks ofI = outerBlocks(i, axis);
        const OuterBlocks ofL = outerBlocks(l, axis);
        phi.second(0, 0) = ofI.bondBond;
        phi.second(0, 1) = ofI.bondAxis;
        phi.second(1, 2) = transposed(ofL.bondAxis) - ofL.bondBond;
        phi.second(1, 1) = ofI.axisAxis + ofL.axisAxis - ofL.bondAxis - phi.second(1, 2);
        phi.second(2, 2) = ofL.bondBond;
    }
    return phi;
}

/// Adds potential(φ). Where φ is undefined the potential is taken with cos φ = sin φ = 0, and exerts no force.
template <Derivatives level, class Potential>
double addDihedralTerm(const Dihedral& term, Potential&& potential, const BondCache& lengths, const Evaluation& at) {
    const Vec3 bondI = at.xyz[term.i] - at.xyz[term.j];
    const Vec3 bondL = at.xyz[term.l] - at.xyz[term.k];
    const Arm axis = armAlong(at.xyz[term.k] - at.xyz[term.j], term.bondJK, lengths);
    const Vec3 u = vecCross(axis.d, bondI);
    const Vec3 v = vecCross(axis.d, bondL);
    const double uu = squaredLength(u);
    const double vv = squaredLength(v);
    if (uu < collinearNormal2 || vv < collinearNormal2) return potential(Phase{}).value;

    const double inverse2 = 1 / (uu * vv);
    const double inverse = std::sqrt(uu * vv) * inverse2;
    const Curve curve = potential(Phase{vecDot(u, v) * inverse, axis.r * vecDot(u, bondL) * inverse});
    const auto phi = dihedralDerivatives<level>({bondI, -axis.r * vv * inverse2 * u, -1}, axis,
                                                {bondL, axis.r * uu * inverse2 * v, +1});
    return addTerm(chain(curve, phi), term.j, {term.i, term.k, term.l}, at);
}

}  // namespace

QLMIN_VECTORISED double calcTorsion(const ValenceTerms& terms, const BondCache& lengths, const Evaluation& at) {
    const double series = sumTerms(terms.torsionAtoms, at.level, [&](auto level, const TorsionTerm& term) {
        const auto potential = [&](Phase phi) { return torsionSeries(term.torsionV, phi); };
        return addDihedralTerm<level>(term, potential, lengths, at);
    });
    return 0.5 * terms.torsionConstSum + series;
}

double calcDihedralCons(std::span<const DihedralConstraintTerm> constraints, const BondCache& lengths,
                        const Evaluation& at) {
    return sumTerms(constraints, at.level, [&](auto level, const DihedralConstraintTerm& term) {
        const auto potential = [&](Phase phi) { return dihedralRestraint(term, phi); };
        return addDihedralTerm<level>(term, potential, lengths, at);
    });
}

}  // namespace qlmin
