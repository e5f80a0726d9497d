// The table of atoms: labels, types, coordinates and charges.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "context/reports.h"
#include "support/elements.h"
#include "support/messages.h"
#include "support/number_format.h"

namespace qlmin {
namespace {

// Asks for no more than the molecule's own `labelWidth`: with a `labelWidth` of 8, a request for
// 12 becomes 8.
ShortText shortLabel(const FFContext& ctx, int atom, int width) {
    return abbreviateLabel(ctx.label(atom), std::min(width, ctx.molecule->labelWidth));
}

// `movable` counts only under the `Partial` flag; without it each atom is treated as free and its
// mark stays blank.
void printMark(const FFContext& ctx, int atom) {
    const int movable = ctx.keyFlags & KeyFlag::Partial ? ctx.movable[atom] : Movable::Free;
    if (movable == Movable::Free || movable == Movable::Frozen) {
        mmPrintf("%3s", movable == Movable::Frozen ? "f" : "");
    } else {
        // Other values print one lower, so 3 shows as 2. The `1L` makes the difference a long,
        // which `%ld` requires.
        mmPrintf("%3ld", movable - 1L);
    }
    mmPrintf(" %3d ", atom + 1);
}

// The element symbol appears only beside labels shorter than seven characters; longer ones take
// over its space.
void printWideNames(const FFContext& ctx, int atom) {
    const ShortText label = shortLabel(ctx, atom, 9);
    if (std::strlen(label.data()) < 7) {
        mmPrintf("%-7s %-2s ", label.data(), elementSymbol(ctx.atomicNumbers[atom]));
    } else {
        mmPrintf("%-9s ", label.data());
    }
    const char* type = ctx.typing.typeNames[atom].data();
    // Both forms fill eight columns: a name of up to five characters is indented by two, while one
    // of six to eight starts at the left edge.
    if (std::strlen(type) >= 6) {
        mmPrintf("%-8s", type);
    } else {
        mmPrintf("  %-5s ", type);
    }
}

// Each of the three layouts fills 19 columns, so the type number after them lines up. A type of up
// to five characters leaves room for a 12-character label; longer types cut the label to nine.
void printNarrowNames(const FFContext& ctx, int atom) {
    const char* type = ctx.typing.typeNames[atom].data();
    const std::size_t typeLength = std::strlen(type);
    if (typeLength == 8) {
        mmPrintf("%-9s %-8s ", shortLabel(ctx, atom, 9).data(), type);
    } else if (typeLength >= 6) {
        mmPrintf("%-9s  %-7s ", shortLabel(ctx, atom, 9).data(), type);
    } else {
        mmPrintf("%-12s %-5s ", shortLabel(ctx, atom, 12).data(), type);
    }
}

/// `formalCharges` and `charges` are empty when their columns are not wanted.
void printCoordinateTable(const FFContext& ctx, std::span<const Vec3> xyz, std::span<const double> formalCharges,
                          std::span<const double> charges) {
    const bool withFormal = !formalCharges.empty();
    const bool withPartial = !charges.empty();
    mmPrintf("\n");
    mmPrintf("%1s                   FF Atom Type    Cartesian Coordinates (Angstroms)\n", "");
    mmPrintf("%1s     Atom Label     Symbol  #  %4s     X          Y          Z     %6s\n", "",
             withFormal ? "chrg" : "", withPartial ? "Charge" : "");
    mmPrintf("%1s    ------------ -- ------ --- %4s ---------  ---------  --------- %6s\n", "",
             withFormal ? "----" : "", withPartial ? "------" : "");

    double netCharge = 0;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        printMark(ctx, atom);
        (ctx.keywordPrintLevel() >= 3 ? printWideNames : printNarrowNames)(ctx, atom);
        // The X force field has geometry classes for types, and keeps them negated among the hints.
        const bool xOnly = ctx.forceField() == ForceField::XOnly;
        mmPrintf("%3d ", xOnly ? std::abs(ctx.atomHints[atom]) : ctx.typing.atomTypes[atom]);
        // `withFormal` is tested first, so an empty span is never indexed. A zero charge leaves
        // four blanks, which hold the column open.
        mmPrintf("%s", withFormal && formalCharges[atom] != 0 ? formatFraction(formalCharges[atom]).data() : "    ");
        mmPrintf(" %9.4f  %9.4f  %9.4f", xyz[atom].x, xyz[atom].y, xyz[atom].z);
        if (withPartial) {
            mmPrintf("  %6.3f", charges[atom]);
            // Adds the unrounded charges, so the net charge can differ slightly from the sum of
            // the three-decimal values in the table.
            netCharge += charges[atom];
        }
        mmPrintf("\n");
    }
    if (withPartial) mmPrintf("%53s Net Charge : %8.3f e\n", "", netCharge);
}

}  // namespace

// The spans view vectors owned by the context and are used only during this call. Outside the MMFF
// family the formal span stays empty, which drops that column; an empty `charges` does the same
// for the partial charges and their sum.
void printCoordinates(const FFContext& ctx, std::span<const Vec3> xyz) {
    if (ctx.keywordPrintLevel() == 0) return;
    std::span<const double> formalCharges;
    if (isMmffFamily(ctx.forceField())) formalCharges = ctx.typing.formalCharges;
    printCoordinateTable(ctx, xyz, formalCharges, ctx.nonbonded.charges);
}

}  // namespace qlmin
