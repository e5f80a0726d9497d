/*
 * Prints term listings and fit warnings from tables that are already filled, and changes none of
 * them. The pair listing walks the class pairs and hands each one to the single-line printer, so a
 * pair bears the same number whichever function prints it. The warnings open up one by one as the
 * print level rises.
 */
#include "forcefield/term_reports.h"

#include "support/messages.h"

namespace qlmin {

void printQuarticStretchHeading() { mmPrintf("\nBond-Stretch Terms Used: (k*dr^2*( 1 + cs*dr +(7/12)*(cs*dr)^2))\n"); }

void printQuarticStretch(const FFContext& ctx, int bond, const char* ending) {
    const BondTerm& term = ctx.terms.bondAtoms[bond];
    mmPrintf("%5d : %4s -%4s (%2d) -> %8.4f * (Rij - %8.4f)^2 %s", bond + 1, ctx.label(term.i), ctx.label(term.j),
             term.bondMmffType, term.bondK, term.bondR0, ending);
}

void printVdwPair(const NonbondedParameters& parameters, std::span<const int> typeOfClass, int a, int b,
                  const char* ending) {
    const VdwPair& pair = parameters.vdwOfClasses(a, b);
    // The number is the pair's place in the full square table, counted from 1, so the upper half
    // alone leaves gaps: 3 classes give 1, 2, 3, 5, 6 and 9.
    mmPrintf("%5d : %3d -%3d => %10.5f , %8.4f A%s", a * parameters.nVdwClasses + b + 1, typeOfClass[a], typeOfClass[b],
             pair.vdwEps, pair.vdwRStar, ending);
}

void printVdwPairs(const NonbondedParameters& parameters, std::span<const int> typeOfClass) {
    mmPrintf("\nPossible Vdw-Type Pairs:  eps*       Rij*  (Buffered 14-7)\n");
    for (int a = 0; a < parameters.nVdwClasses; ++a) {
        for (int b = a; b < parameters.nVdwClasses; ++b) printVdwPair(parameters, typeOfClass, a, b, "\n");
    }
}

void printSwitchWarnings(const SwitchFit& fit, int printLevel) {
    // fitSwitchPolynomial leaves both extrema at None in a degenerate fit, so this warning then
    // stands alone.
    if (printLevel > 1 && fit.degenerate) {
        mmPrintf("WARNING: Switching function is degenerate\n");
        mmPrintf("         Derivatives will be discontinous\n");
    }
    if (printLevel > 2 && fit.energyExtremum != Root::None) {
        mmPrintf("WARNING: %sSwitching function has extrema\n", fit.energyExtremum == Root::Plus ? "VdW " : "");
    }
    if (printLevel > 3 && fit.slopeExtremum != Root::None) {
        mmPrintf("WARNING: Switching derivatives (%d) have extrema\n", fit.slopeExtremum == Root::Plus ? 2 : 1);
    }
}

}  // namespace qlmin
