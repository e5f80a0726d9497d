// The table of energy components, with the size of each group's gradient.
#include <array>

#include "context/reports.h"
#include "support/messages.h"
#include "support/number_format.h"
#include "support/spread.h"

namespace qlmin {
namespace {

/// One distance class of the non-bonded pairs.
struct Column {
    const char* name;
    // Index into the gradient buffers, which ties the column to its group's gradient.
    int buffer;
    // Atom pairs as a rule, but under multipoles the mid and far columns take the box-pair and
    // `nM2L` counts instead.
    int count;
    // Also decides whether the class's gradient is measured, not just whether its column is
    // printed.
    bool shown;
    double electrostatic, vdw;
};

using Columns = std::array<Column, 4>;

// `total` measures each atom's summed vector and cannot be derived from `ofBuffer`: gradients
// (3,0,0) and (-3,0,0) have size 3 each, but a total of 0.
struct GradientSizes {
    std::array<Spread, Buffer::Count> ofBuffer;
    Spread total;
};

// Up to three of these results are used in one `mmPrintf` call, so `fmtNum` must keep them apart
// for at least that long.
const char* number(double value) { return fmtNum(4, value); }

Columns chooseColumns(const FFContext& ctx) {
    const PairClasses& pairs = ctx.pairs;
    const EnergyComponents& e = ctx.energy.energyComponents;
    const bool multipoles = ctx.keyFlags2 & KeyFlag2::MultipoleMask;
    const int nTouch = pairs.touchPairs.pairCount();
    const int nNear = pairs.nearPairs.pairCount();
    const int nMid = multipoles ? pairs.nDirectBoxPairs : pairs.midPairs.pairCount();
    const int nFar = multipoles ? pairs.nM2L : pairs.nFarPairs();
    // Far appears if it has pairs, if it has an energy without multipoles, or if the other three
    // classes are empty; the last case guarantees at least one column.
    const bool showFar =
        nFar > 0 || (!multipoles && e[Slot::ElectFar] != 0) || (nTouch == 0 && nNear == 0 && nMid == 0);
    return {{{"touch", Buffer::Touch, nTouch, nTouch > 0, e[Slot::ElectTouch], e[Slot::VdwTouch]},
             {" near", Buffer::Near, nNear, nNear > 0, e[Slot::ElectNear], e[Slot::VdwNear]},
             {" mid", Buffer::Mid, nMid, nMid > 0, e[Slot::ElectMid], e[Slot::VdwMid]},
             {" far", Buffer::Far, nFar, showFar, e[Slot::ElectFar], e[Slot::VdwFar]}}};
}

// A hidden class is left out of the total gradient as well. Bonded, torsion, constraint and
// solvation buffers belong to no column and are therefore always included.
GradientSizes measureGradient(const FFContext& ctx, const Columns& columns) {
    std::array<bool, Buffer::Count> hidden{};
    for (const Column& column : columns) hidden[column.buffer] = !column.shown;

    GradientSizes sizes;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        Vec3 total;
        for (int buffer = 0; buffer < Buffer::Count; ++buffer) {
            if (hidden[buffer]) continue;
            const Vec3 g = ctx.energy.gradientBuffers[buffer][atom];
            sizes.ofBuffer[buffer].addSquare(squaredLength(g));
            total += g;
        }
        // Squared only once all the atom's visible buffers are added, so that opposing
        // contributions cancel first.
        sizes.total.addSquare(squaredLength(total));
    }
    return sizes;
}

// Hidden columns are summed too, so their energies still reach the totals.
double sumOf(const Columns& columns, double Column::*energy) {
    double sum = 0;
    for (const Column& column : columns) sum += column.*energy;
    return sum;
}

/// Leaves one column for all the classes.
void fold(Columns& columns) {
    // Copied from the last column before the array is cleared, and both sums are taken before that
    // as well. The cleared columns have `shown` false and are skipped in printing.
    Column all = columns.back();
    all.shown = true;
    all.electrostatic = sumOf(columns, &Column::electrostatic);
    all.vdw = sumOf(columns, &Column::vdw);
    columns = {};
    columns.back() = all;
}

template <class Print>
void forShown(const Columns& columns, Print&& print) {
    for (const Column& column : columns) {
        if (column.shown) print(column);
    }
}

void printTermRows(const EnergyComponents& e, const Columns& columns, int printLevel) {
    const bool withTotals = printLevel >= 4;
    // From level 4 the row ends with the 1-4 energy plus all classes: 2 for 1-4, -1 for touch and
    // -3 for near give -2.
    const auto printClassEnergies = [&](double Column::*energy, double oneFour) {
        forShown(columns, [&](const Column& column) { mmPrintf(" %s ", number(column.*energy)); });
        if (withTotals) mmPrintf(" %s", number(oneFour + sumOf(columns, energy)));
    };

    mmPrintf("\n Energy Components: ");
    mmPrintf("\n    Bonded                     1-4 interactions   Nonbonded Interactions");
    mmPrintf("\n  Stretching   %s  %20s", number(e[Slot::Stretch]), "");
    forShown(columns, [](const Column& column) { mmPrintf("  %-8s    ", column.name); });
    if (withTotals) mmPrintf(" %-8s", " Total");

    mmPrintf("\n  Bending      %s  Tors.  %s", number(e[Slot::Bend]), number(e[Slot::Torsion]));
    // Folded columns never get here, since folding stops at level 2; the far count left in a
    // folded column is thus not printed.
    if (printLevel >= 3) forShown(columns, [](const Column& column) { mmPrintf(" (%6d)     ", column.count); });
    if (withTotals) mmPrintf(" %-8s", "   NB");

    mmPrintf("\n  Stretch-Bend %s  Elect. %s", number(e[Slot::StretchBend]), number(e[Slot::Elect14]));
    printClassEnergies(&Column::electrostatic, e[Slot::Elect14]);
    mmPrintf("\n  Out-Of-Plane %s  VdW    %s", number(e[Slot::OutOfPlane]), number(e[Slot::Vdw14]));
    printClassEnergies(&Column::vdw, e[Slot::Vdw14]);
}

void printEnvironmentRow(const EnergyComponents& e) {
    constexpr int width = 12;
    const double constraints = e[Slot::Constraints];
    const double wall = e[Slot::SoftWall];
    const double solvation = e[Slot::Solvation];
    if (constraints == 0 && wall == 0 && solvation == 0) return;

    // The blank filler matches the printed form: 15 spaces stand for two spaces, a 12-character
    // title and one space, followed by a number's width of 12.
    if (constraints + wall == 0) {
        mmPrintf("\n               %*s", width, "");
    } else {
        const char* title = wall == 0 ? "Constraint E" : constraints == 0 ? "Soft Wall E " : "Const + Wall";
        mmPrintf("\n  %s %s", title, number(constraints + wall));
    }
    if (solvation != 0) {
        mmPrintf("  Solv.  %s", number(solvation));
    } else {
        mmPrintf("         %*s", width, "");
    }
}

// Constraint and solvation gradients have no entry in these rows, though they do count in the
// Totals line.
void printGradientRows(const GradientSizes& sizes, const Columns& columns) {
    const auto printRow = [&](const char* title, auto measure) {
        const auto of = [&](int buffer) { return number(measure(sizes.ofBuffer[buffer])); };
        mmPrintf("\n    %s     %s         %s", title, of(Buffer::Bonded), of(Buffer::Torsion));
        forShown(columns, [&](const Column& column) { mmPrintf(" %s ", of(column.buffer)); });
    };
    printRow("|Gmax|", [](const Spread& size) { return size.largest(); });
    printRow("<|Gi|>", [](const Spread& size) { return size.rms(); });
    mmPrintf("\n\n");
}

}  // namespace

// Level 1 prints only the totals, level 2 one folded non-bonded column, level 3 separate columns
// with counts, and level 4 adds row totals.
void printEnergyComponents(const FFContext& ctx) {
    if (ctx.printLevel == 0) return;
    const EnergyComponents& energies = ctx.energy.energyComponents;
    Columns columns = chooseColumns(ctx);
    // Must come before `fold`: the columns it clears have `shown` false and buffer 0, which is
    // `Bonded`, so measuring afterwards would drop the bonded gradient.
    const GradientSizes sizes = measureGradient(ctx, columns);
    if (ctx.printLevel <= 2) fold(columns);

    if (ctx.printLevel >= 2) {
        printTermRows(energies, columns, ctx.printLevel);
        printEnvironmentRow(energies);
        printGradientRows(sizes, columns);
    }
    mmPrintf("               ---- Energy ----       |Gmax| ---   <|Gi|> --- \n");
    mmPrintf("    Totals     %s     %s %s", fmtNum(8, energies[Slot::Total]), number(sizes.total.largest()),
             number(sizes.total.rms()));
    mmPrintf("\n\n");
}

}  // namespace qlmin
