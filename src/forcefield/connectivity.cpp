/*
 * Builds an out-of-plane term from an angle by finding the centre's third neighbour and the bond
 * to it. The three angles of one centre give the same term, so a caller that visits them all must
 * expect repeats.
 */
#include "forcefield/connectivity.h"

#include <algorithm>
#include <array>

#include "support/messages.h"

namespace qlmin {

std::optional<OopTerm> trivalentCentre(const FFContext& ctx, const Angle& angle, CountedBonds counted) {
    if (ctx.isDummy(angle.i) || ctx.isDummy(angle.j) || ctx.isDummy(angle.k)) return std::nullopt;

    int nReal = 0;
    std::optional<int> third;
    for (const Neighbour neighbour : ctx.bondTable.neighbours(angle.j)) {
        // A centre with three ordinary bonds and one of type 0 passes with Ordinary, but has four
        // neighbours with All and is refused.
        if (ctx.isDummy(neighbour.atom) || (counted == CountedBonds::Ordinary && neighbour.type <= 0)) continue;
        ++nReal;
        if (!third && neighbour.atom != angle.i && neighbour.atom != angle.k) third = neighbour.atom;
    }
    if (nReal != 3 || !third) return std::nullopt;

    const int thirdBond = findBondIndex(ctx.terms, angle.j, *third);
    if (thirdBond == noBond) {
        mmPrintf("Unable to find bond connecting '%s' and '%s' in OOP\n", ctx.label(angle.j), ctx.label(*third));
        return std::nullopt;
    }
    struct Arm {
        int atom, bond;
    };
    std::array<Arm, 3> arms{{{angle.i, angle.bondIJ}, {angle.k, angle.bondJK}, {*third, thirdBond}}};
    // Each bond index moves with its atom: outer atoms 7, 2, 5 become 2, 5, 7.
    std::ranges::sort(arms, {}, &Arm::atom);
    return OopTerm{arms[0].atom, angle.j, arms[1].atom, arms[2].atom, arms[0].bond, arms[1].bond, arms[2].bond, 0};
}

}  // namespace qlmin
