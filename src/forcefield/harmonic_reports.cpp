/*
 * Prints the stretch, van der Waals, angle, out-of-plane and torsion tables for terms already
 * stored in the context, turning internal units back into the parameters' own and zero-based
 * indices into one-based ones. A table walks its list in stored order and counts its lines. Where
 * marks are given, that count also picks the mark, so the marks must run parallel to the lines.
 */
#include "forcefield/harmonic_reports.h"

#include <algorithm>

#include "context/reports.h"
#include "forcefield/harmonic_terms.h"
#include "forcefield/term_reports.h"
#include "support/constants.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// Ends the line of term `number`, counted from 1.
void endLine(Sources sources, int number, const char* beforeMark, const char* unmarked = "\n") {
    // An empty span also drops the `unmarked` ending, so a stretch line then ends in a bare
    // newline instead of a space and a newline.
    if (sources.empty()) {
        mmPutText("\n");
    } else if (const Source source = sources[number - 1]; source == Source::FileRow) {
        // `FileRow` has the value 0 and would put a null character in the output if it were
        // printed as a mark.
        mmPutText(unmarked);
    } else {
        mmPrintf("%s[%c]\n", beforeMark, static_cast<char>(source));
    }
}

void printTorsionAtoms(int number, const Dihedral& path) {
    mmPrintf("%5d: %3d - %3d - %3d - %3d (%3d- %3d- %3d) ==> ", number, path.i + 1, path.j + 1, path.k + 1, path.l + 1,
             path.bondIJ + 1, path.bondJK + 1, path.bondKL + 1);
}

// Recovers the twist from the position of the first nonzero coefficient: {0, 0, 1.4, 0} gives
// periodicity 3 and V 1.4. If all are zero, both come back as 0, whatever periodicity the term was
// built with. The constant is not filled in.
Twist twistOf(const TorsionTerm& term) {
    const auto* V = std::ranges::find_if(term.torsionV, [](double value) { return value != 0; });
    if (V == term.torsionV.end()) return {};
    return {static_cast<int>(V - term.torsionV.begin()) + 1, *V};
}

}  // namespace

void printHarmonicStretches(const FFContext& ctx, Sources sources) {
    mmPrintf("\nBond-Stretch Terms Used: (Hookian)\n");
    for (int number = 0; const BondTerm& bond : ctx.terms.bondAtoms) {
        // The factor undoes the division in `appendStretch`, so the table shows k in kcal/mol/Å².
        mmPrintf("%5d : %3d -%3d -> %8.3f * (Rij - %8.4f)^2 ", ++number, bond.i + 1, bond.j + 1,
                 bond.bondK * kcalPerMdyneAngstrom, bond.bondR0);
        endLine(sources, number, "   ", " \n");
    }
}

void printLennardJonesPairs(const FFContext& ctx, std::span<const int> keyOfClass, Sources sources) {
    mmPrintf("\nPossible Vdw-Type Pairs:  eps*       Rij* (6-12)\n");
    const int nClasses = ctx.nonbonded.nVdwClasses;
    // The order is that of `fillLennardJonesTable`: three classes give six lines, 0-0, 0-1, 0-2,
    // 1-1, 1-2 and 2-2. Marks, if given, must follow the same order.
    for (int a = 0, number = 0; a < nClasses; ++a) {
        for (int b = a; b < nClasses; ++b) {
            printVdwPair(ctx.nonbonded, keyOfClass, a, b, "");
            endLine(sources, ++number, "  ");
        }
    }
}

void printHarmonicAngles(const FFContext& ctx, Sources sources) {
    mmPrintf("\nAngle Terms Used: ");
    mmPrintf("%21s  F2      Angle\n", "k*(theta - theta0)^2");
    for (int number = 0; const HarmonicAngleTerm& angle : ctx.terms.angleAtoms) {
        mmPrintf("%5d : %3d -%3d -%3d (%3d -%3d ) =>", ++number, angle.i + 1, angle.j + 1, angle.k + 1,
                 angle.bondIJ + 1, angle.bondJK + 1);
        // Both factors reverse the conversions of `appendBend`, giving kcal/mol/deg² and degrees.
        mmPrintf(" %8.4f , %7.3f", angle.ka * bendUnit, angle.theta0 * termDegreesPerRadian);
        endLine(sources, number, "   ");
    }
}

void printOopDistances(const FFContext& ctx, Sources sources) {
    mmPrintf("\nOOP Terms Used:  k*dist(j, plane(i,k,l))^2\n");
    for (int number = 0; const OopTerm& term : ctx.terms.oopAtoms) {
        // `appendOop` stores half the constant, so a k of 10 is held as 5 and doubled back to 10
        // here.
        mmPrintf("%5d : %3d -%3d -%3d;%3d => %8.4f *dist(j-plane(i,k,l))^2", ++number, term.i + 1, term.j + 1,
                 term.k + 1, term.l + 1, 2 * term.oopK);
        endLine(sources, number, "   ");
    }
}

void printSybylTorsions(const FFContext& ctx, Sources sources) {
    mmPrintf("\nTorsion Terms Used:\n");
    for (int number = 0; const TorsionTerm& term : ctx.terms.torsionAtoms) {
        const Twist twist = twistOf(term);
        printTorsionAtoms(++number, term);
        mmPrintf("%9.4f (%d)", twist.V, twist.periodicity);
        // The constant has to come from the term itself, because `twistOf` leaves it at 0.
        if (term.torsionConst == 0) {
            mmPrintf("  ");
        } else {
            mmPrintf(" + %8.4f", term.torsionConst);
        }
        endLine(sources, number, "  ");
    }
    mmPrintf("\n1-4 Charge Interactions:\n");
    printPairLabels(ctx, ctx.pairs.pairs14);
}

void printXTorsions(const FFContext& ctx) {
    mmPrintf("\nTorsion Terms Used:\n");
    for (int number = 0; const TorsionTerm& term : ctx.terms.torsionAtoms) {
        const Twist twist = twistOf(term);
        printTorsionAtoms(++number, term);
        mmPrintf("%8.3f (%d)\n", twist.V, twist.periodicity);
    }
    mmPrintf("\n1-4 Charge Interactions:\n");
    int number = 0;
    forEachPair(ctx.pairs.pairs14, [&](int i, int j) { mmPrintf("%5d: %3d - %3d \n", ++number, i + 1, j + 1); });
}

}  // namespace qlmin
