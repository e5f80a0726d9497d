// Bond stretches, and the springs that hold ligand points at the centroids of their members.
#include "energy/valence_kernels.h"
#include "support/constants.h"

namespace qlmin {
namespace {

/// Halgren, J. Comput. Chem. 17, 490 (1996), eq. 2, with the cubic constant -2/Å. k in kcal/mol/Å².
constexpr Curve quarticStretch(double k, double d) {
    // The quartic term keeps the energy positive on long stretches, where the cubic one alone
    // would turn it negative beyond d = 0.5 Å. With k = 100 and d = 0.1 the value is 0.412, the
    // slope 7.47 and the curvature 54.
    constexpr double quartic = 2.333333333333;
    return {0.5 * k * d * d * (1 + d * (-2 + quartic * d)), k * d * (1 + d * (-3 + 2 * quartic * d)),
            k * (1 + d * (-6 + 6 * quartic * d))};
}

template <Curve potential(double, double)>
double calcStretch(std::span<const BondTerm> bonds, std::span<BondLength> lengths, const Evaluation& at) {
    return withDerivatives(at.level, [&](auto level) {
        double energy = 0;
        for (std::size_t t = 0; t < bonds.size(); ++t) {
            const BondTerm& bond = bonds[t];
            const Vec3 d = at.xyz[bond.i] - at.xyz[bond.j];
            const double r = vecLength(d);
            const double inverse = 1 / r;
            // Stored before the test on the force constant, so that bonds without a stretch term
            // get their length too. `lengths` needs a place for every bond, in the same order.
            lengths[t] = {r, inverse};
            if (bond.bondK <= 0) continue;
            const Curve curve = potential(kcalPerMdyneAngstrom * bond.bondK, r - bond.bondR0);
            addPairTerm<level>(curve, d, inverse, bond.i, bond.j, at);
            energy += curve.value;
        }
        return energy;
    });
}

double addLigandSpring(const LigandPoint& point, const Evaluation& at) {
    const auto members = point.members();
    const double k = 0.5 * kcalPerMdyneAngstrom * point.ligandPointK;
    // Relies on the caller's check that there are members.
    const double weight = 1.0 / point.nMembers;
    const Vec3 d = at.xyz[point.atom] - centroidOf(members, at.xyz);
    if (at.level >= Derivatives::First) {
        at.gradient[point.atom] += k * d;
        // Each member takes an equal share of the opposite force, so the spring exerts no net
        // force.
        for (const int member : members) at.gradient[member] -= k * weight * d;
    }
    if (at.level == Derivatives::Second) {
        at.hessian.ownBlock(point.atom) += scaledIdentity(k);
        // The centroid moves by `weight` times a member's shift, so each member brings in one
        // factor of it. With three members the point couples to each by -k/3, and two different
        // members couple by k/18 twice, k/9 in all.
        for (const int member : members) {
            at.hessian.addCoupling(point.atom, member, scaledIdentity(-k * weight));
            // Half, as every pair is met in both orders.
            for (const int other : members) {
                at.hessian.addCoupling(member, other, scaledIdentity(0.5 * k * weight * weight));
            }
        }
    }
    return 0.5 * k * squaredLength(d);
}

}  // namespace

double calcStretchMMFF(std::span<const BondTerm> bonds, std::span<BondLength> lengths, const Evaluation& at) {
    return calcStretch<quarticStretch>(bonds, lengths, at);
}

// Shares the loop of `calcStretchMMFF`, so it fills `lengths` in the same way.
double calcStretchHarmonic(std::span<const BondTerm> bonds, std::span<BondLength> lengths, const Evaluation& at) {
    return calcStretch<harmonic>(bonds, lengths, at);
}

double calcLigandPoints(std::span<const LigandPoint> points, const Evaluation& at) {
    double energy = 0;
    for (const LigandPoint& point : points) {
        // A point without members has no centroid, and its weight would be a division by zero.
        if (point.nMembers > 0 && point.ligandPointK > 0) energy += addLigandSpring(point, at);
    }
    return energy;
}

}  // namespace qlmin
