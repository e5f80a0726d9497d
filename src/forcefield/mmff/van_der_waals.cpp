// The van der Waals well of every pair of types in a molecule. Halgren, J. Am. Chem. Soc. 114, 7827 (1992).
#include <cmath>

#include "energy/pair_potentials.h"
#include "forcefield/mmff/terms.h"
#include "forcefield/term_reports.h"
#include "forcefield/vdw_classes.h"
#include "support/elements.h"

namespace qlmin {
namespace {

/// One type's share of the combination rules.
struct VdwAtom {
    double rStar;
    double dispersion;  ///< G·α
    double softness;    ///< √(α/N)
    bool donor, acceptor, dummy;
};

// A type is at most one of donor and acceptor, as both are read from the same character. Where N
// is zero, α/N is not finite and the softness becomes 0.
VdwAtom vdwAtomOf(const MmffTypeProps& type) {
    return {.rStar = type.rStar(),
            .dispersion = type.vdwG * type.vdwAlpha,
            .softness = std::sqrt(finiteOrZero(type.vdwAlpha / type.vdwN)),
            .donor = type.vdwDA == 'D',
            .acceptor = type.vdwDA == 'A',
            .dummy = type.aspec == Element::Dummy};
}

VdwPair combine(const VdwAtom& a, const VdwAtom& b) {
    constexpr double pointRStar = 0.001;
    if (a.dummy && b.dummy) return {pointRStar, 1e-05, {}};

    double rStar = (a.rStar + b.rStar) / 2;
    // The negated test catches NaN as well as zero and negative values. Past it the sum of the two
    // R* is positive, so gamma can be divided by it.
    if (!(rStar > 0) || !std::isfinite(rStar)) return {pointRStar, 0, {}};
    if (!a.donor && !b.donor) {
        // Unequal sizes lift R* above the mean by less than 20 %. For 4 and 2, gamma is 1/3, the
        // factor is 1 + 0.2·(1 - e^(-4/3)) ≈ 1.147, and R* goes from 3 to about 3.44.
        const double gamma = (a.rStar - b.rStar) / (a.rStar + b.rStar);
        rStar *= 1 + 0.2 * (1 - std::exp(-12 * square(gamma)));
    }
    // Slater and Kirkwood's dispersion coefficient.
    const double c6 = 181.16 * a.dispersion * b.dispersion / (a.softness + b.softness);
    // The division by R*⁶ has to precede the scaling of R* below: with R* already at 0.8, the
    // quotient would be about 3.8 times as large.
    double eps = finiteOrZero(c6 / square(square(rStar) * rStar));

    if ((a.donor && b.acceptor) || (a.acceptor && b.donor)) {
        rStar *= 0.8;
        eps *= 0.5;
    }
    if (a.dummy || b.dummy) {
        rStar *= 0.05;
        eps *= 0.5;
    }
    return {rStar, eps, {}};
}

}  // namespace

CountedVector<int> assignVanDerWaals(FFContext& ctx) {
    ctx.typing.vdwRadii.resize(ctx.nAtoms);
    for (int atom = 0; atom < ctx.nAtoms; ++atom) ctx.typing.vdwRadii[atom] = propsOf(ctx, atom).rStar() / 2;

    CountedVector<int> typeOfClass = assignVdwClasses(ctx.nonbonded, ctx.typing.atomTypes);
    CountedVector<VdwAtom> classes;
    classes.reserve(typeOfClass.size());
    for (const int type : typeOfClass) classes.push_back(vdwAtomOf(mmffTypeProps(type)));

    const auto potential = ctx.forceField() == ForceField::MmffUb ? lennardJones : buffered147;
    const double rOn = ctx.nonbondedRanges.vdw;
    const SwitchRange range = switchRange(rOn, ctx.nonbondedRanges.vdw2);
    bool anyTurns = false;
    // The combination rules are symmetric in a and b, so each unordered pair is visited once:
    // three classes give six pairs.
    for (int a = 0; a < std::ssize(classes); ++a) {
        for (int b = a; b < std::ssize(classes); ++b) {
            VdwPair pair = combine(classes[a], classes[b]);
            // The fit starts from this pair's own potential at rOn, so the coefficients belong to
            // this R* and depth only.
            const SwitchFit fit = fitSwitchPolynomial(range, potential(rOn, pair.vdwRStar, pair.vdwEps));
            printSwitchWarnings(fit, ctx.printLevel);
            anyTurns = anyTurns || fit.turns();
            pair.vdwSwitchCoeffs = fit.coeffs;
            setVdwPair(ctx.nonbonded, a, b, pair);
        }
    }
    if (anyTurns && ctx.printLevel > 1) warnOfInaccurateSwitching();
    return typeOfClass;
}

}  // namespace qlmin
