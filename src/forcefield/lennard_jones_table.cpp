/*
 * Fits the polynomial that switches off the 6-12 potential for one pair of classes at a time and
 * warns of poor fits. The object remembers across calls whether a fit turned, so the closing note
 * belongs after the last fit.
 */
#include "forcefield/lennard_jones_table.h"

#include "energy/pair_potentials.h"
#include "support/messages.h"

namespace qlmin {

// `range_` is computed from `start_`, so `start_` must stay declared before it.
LennardJonesSwitch::LennardJonesSwitch(const FFContext& ctx, SwitchWarningLevels levels)
    : start_(ctx.nonbondedRanges.vdw),
      range_(switchRange(start_, ctx.nonbondedRanges.vdw2)),
      printLevel_(ctx.printLevel),
      levels_(levels) {}

VdwPair LennardJonesSwitch::fit(VdwWell well, int keyA, int keyB) {
    // A well without depth needs no switching and gets zero coefficients; the negated test also
    // catches a NaN depth.
    if (!(well.eps > 0)) return {well.rStar, well.eps, {}};

    const SwitchFit fit = fitSwitchPolynomial(range_, lennardJones(start_, well.rStar, well.eps));
    // Recorded at every print level, since the closing note has a threshold of its own.
    anyTurned_ = anyTurned_ || fit.turns();
    if (fit.energyExtremum != Root::None && printLevel_ >= levels_.energyExtremum) {
        mmPrintf("WARNING: Switching function has extrema for atom type %d-%d\n", keyA, keyB);
    }
    if (fit.slopeExtremum != Root::None && printLevel_ >= 3) {
        mmPrintf("WARNING: Switching derivatives have extrema for atom type %d-%d\n", keyA, keyB);
    }
    if (fit.degenerate && printLevel_ >= 3) {
        mmPrintf("WARNING: Switching function is degenerate for atom type %d-%d\n", keyA, keyB);
        mmPrintf("         Derivatives will be discontinous\n");
    }
    return {well.rStar, well.eps, fit.coeffs};
}

void LennardJonesSwitch::printClosingNote() const {
    if (anyTurned_ && printLevel_ >= levels_.closingNote) warnOfInaccurateSwitching();
}

}  // namespace qlmin
