/*
 * Prints the bent, linear, cosine-series and out-of-plane terms, one table for each term list, and
 * leaves out the heading of an empty one. The source marks lie in separate lists read with the
 * term's index, so they must have been recorded in step with the terms. Cosine-series terms carry
 * no marks.
 */
#include "forcefield/mmff/angle_report.h"

#include <algorithm>
#include <cmath>

#include "support/constants.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// In a cosine-series term an end may hold a `ligandEnd` value instead of an atom index, so both
// ends pass through `atomOfEnd` before they are labelled. The centre is used directly.
void printAngleAtoms(const FFContext& ctx, int index, const Angle& angle) {
    mmPrintf("%5d : %4s -%4s -%4s ", index + 1, ctx.label(ctx.terms.atomOfEnd(angle.i)), ctx.label(angle.j),
             ctx.label(ctx.terms.atomOfEnd(angle.k)));
}

void printBentAngles(const FFContext& ctx, const AngleSources& sources) {
    const auto& terms = ctx.terms.mmffAngleAtoms;
    if (!terms.empty()) mmPrintf("%21s    F2      Angle        aKij     aKji\n", " k*th'^2*(1+th'/0.007)");
    for (int index = 0; index < std::ssize(terms); ++index) {
        const MmffAngleTerm& term = terms[index];
        printAngleAtoms(ctx, index, term);
        mmPrintf("[%2d-%2d] ) => %8.4f , %7.3f, %c %8.4f  %8.4f %c\n", term.bondIJ + 1, term.bondJK + 1, term.ka,
                 term.theta0 * termDegreesPerRadian, sources.bends[index], term.kbaIJK, term.kbaKJI,
                 sources.stretchBends[index]);
    }
}

void printLinearAngles(const FFContext& ctx, const AngleSources& sources) {
    const auto& terms = ctx.terms.linearAngleAtoms;
    if (!terms.empty()) mmPrintf("\nLinear Angle Terms Used: k*(1+cos(theta))\n");
    for (int index = 0; index < std::ssize(terms); ++index) {
        const MmffAngleTerm& term = terms[index];
        printAngleAtoms(ctx, index, term);
        // The angle is printed as 180 whatever `theta0` holds, since angles slightly below 180°
        // are also kept in this list.
        mmPrintf("(%3d -%3d ) => %8.4f , %6.2f ", term.bondIJ + 1, term.bondJK + 1, term.ka, 180.0);
        if (sources.linearBends[index] != ' ') mmPrintf("%c", sources.linearBends[index]);
        mmPrintf("\n");
    }
}

void printFourierAngles(const FFContext& ctx) {
    const auto& terms = ctx.terms.fourierAngleAtoms;
    if (!terms.empty()) mmPrintf("\nTerms of Form U: k*(C0 + C1*cos(theta) + C2*cos(2*theta)) + C3*cos^2(2*theta)\n");
    for (int index = 0; index < std::ssize(terms); ++index) {
        const FourierAngleTerm& term = terms[index];
        printAngleAtoms(ctx, index, term);
        mmPrintf("=> %8.4f , %6.2f %6.2f %6.2f %6.2f", term.K, term.C0, term.C1, term.C2, term.C3);
        // The octahedral form has no C2, and the formula below would divide by zero.
        if (term.C2 == 0) {
            mmPrintf(" (90/180)\n");
        } else {
            // The slope of C1*cos(theta) + C2*cos(2*theta) vanishes where cos(theta) = -C1/(4*C2):
            // C1 = 1 and C2 = 0.5 give -0.5, printed as 120.00. The clamp keeps rounding just
            // beyond ±1 from turning the arc cosine into NaN.
            mmPrintf(" (%6.2f)\n", std::acos(std::clamp(-term.C1 / (4 * term.C2), -1.0, 1.0)) * termDegreesPerRadian);
        }
    }
}

void printOutOfPlanes(const FFContext& ctx, const AngleSources& sources) {
    const auto& terms = ctx.terms.oopAtoms;
    if (!terms.empty()) mmPrintf("\nOOP Terms Used:\n");
    for (int index = 0; index < std::ssize(terms); ++index) {
        const OopTerm& term = terms[index];
        mmPrintf("%5d : %4s -%4s -%4s;%4s => %8.4f *<wilson-angle>^2 ", index + 1, ctx.label(term.i), ctx.label(term.j),
                 ctx.label(term.k), ctx.label(term.l), term.oopK);
        // A cost of 0 is left blank, so a number appears only for a match that had a cost.
        if (sources.oopCosts[index] == 0) {
            mmPrintf(" \n");
        } else {
            mmPrintf("%d\n", sources.oopCosts[index]);
        }
    }
}

}  // namespace

// The first heading has no newline because the bent table's column titles continue it, so that
// table must come first. Without bent terms, the newline that opens the next heading ends the
// line.
void printAngleTerms(const FFContext& ctx, const AngleSources& sources) {
    mmPrintf("\nAngle Terms Used:");
    printBentAngles(ctx, sources);
    printLinearAngles(ctx, sources);
    printFourierAngles(ctx);
    printOutOfPlanes(ctx, sources);
}

}  // namespace qlmin
