/*
 * Prints a text summary of a context: its run type, method and size, its excluded and 1-4 pairs,
 * and a diagram of the nonbonded ranges. The diagram turns distances into character columns
 * through one `Scale`, chosen from the largest range still in use. Its rows are printed from left
 * to right without a buffer, so the offsets in the code must agree with the widths of the literal
 * texts before them. Changing a label means changing the matching offset.
 */
#include "host/setup_reports.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "context/reports.h"
#include "support/messages.h"
#include "support/number_format.h"

namespace qlmin {
namespace {

/// A range that begins beyond this is switched off.
constexpr double endless = 1e32;

/// The diagram's axis, which starts at 2 Å.
struct Scale {
    static constexpr int nColumns = 65;
    double step;

    // Clamped before the cast, because converting a switched-off range such as 1e32 to `int` would
    // be undefined. With a step of 0.25, 8 Å falls in column 24, 1 Å in column 0 and 1e32 in
    // column 65.
    int column(double distance) const {
        return static_cast<int>(std::fmin(std::fmax((distance - 2) / step, 0), nColumns));
    }
};

// Leaves a quarter of the largest distance free on the right. If `far` is 10 and the other two are
// switched off, the step is 10.5 / 65, about 0.16, and `far` falls in column 49.
Scale scaleFor(const NonbondedRanges& ranges) {
    double largest = ranges.far;
    for (const double end : {ranges.vdw2, ranges.farElect2}) {
        if (end < endless) largest = std::max(largest, end);
    }
    return {(1.25 * largest - 2) / Scale::nColumns};
}

// Prints nothing when `to` is not beyond `from`, so ranges that lie close together need no check
// by the callers.
void fill(const char* text, int from, int to) {
    for (int i = from; i < to; ++i) mmPrintf("%s", text);
}

/// Two distances, each centred on its column.
void printBounds(Scale scale, double low, double high) {
    // The axis row has 11 characters before column 1, and the callers' prefixes have 13, so
    // filling starts at 2. Stopping 3 short of the column puts the middle of a five-character
    // number under its tick.
    fill(" ", 2, scale.column(low) - 3);
    mmPrintf("%5.2f ", low);
    fill(" ", scale.column(low) + 3, scale.column(high) - 3);
    mmPrintf("%5.2f", high);
}

// Sorts the caller's columns in place, as the row can only grow to the right.
void printTicks(std::span<int> columns) {
    std::ranges::sort(columns);
    mmPrintf("      ----+");
    int position = 0;
    for (const int column : columns) {
        fill("-", position, column - 1);
        mmPrintf("+");
        // Counts the columns already printed. For ticks 5, 5 and 9 the second is pushed to column
        // 6, and the third still lands in 9.
        position = std::max(position, column - 1) + 1;
    }
    mmPrintf("\n");
}

void printRunType(uint32_t flags, int nConstraints) {
    const bool optimising = flags & KeyFlag::Opt;
    const bool frequencies = flags & (KeyFlag::Freq | KeyFlag::FreqApprox);
    mmPrintf(" %-20s: %15s", "Run Type", optimising ? "Optimization" : frequencies ? "Frequency" : "Single Point");
    // `Partial` brings the count even when it is zero, whereas `Constrain` needs at least one
    // constraint.
    if (optimising && (((flags & KeyFlag::Constrain) && nConstraints != 0) || (flags & KeyFlag::Partial))) {
        mmPrintf(" with %d constraints", nConstraints);
    }
    mmPrintf("\n");
}

// A null result stands for a force field without a name here; `printRunSummary` then prints its
// warning and stops.
const char* methodName(const FFContext& ctx) {
    switch (ctx.forceField()) {
    case ForceField::XOnly: return "X-ForceField";
    case ForceField::Sybyl: return "Sybyl";
    case ForceField::Mmff94:
    case ForceField::MmffUb: return ctx.keyFlags2 & KeyFlag2::Mmff94s ? "MMFF94s" : "MMFF94";
    case ForceField::Charmm: return "CHARMM";
    default: return nullptr;
    }
}

}  // namespace

void printRangeDiagram(const NonbondedRanges& ranges) {
    const Scale scale = scaleFor(ranges);
    const int near = scale.column(ranges.near);
    const int far = scale.column(ranges.far);
    const bool smoothsCharges = ranges.farElect < endless;

    mmPrintf("\n  Ranges used in the Non-bonded calculation:\n");
    mmPrintf("%5s %%%5.1f ", "", ranges.touch * 100);
    printBounds(scale, ranges.near, ranges.far);
    mmPrintf(" \n - touch -+-- near ");
    // The label before this has 19 characters, the 11 of the axis start and 8 columns. The next
    // label is 11 long and begins in column `near`, so the last fill resumes at `near + 10`.
    fill("-", 8, near - 1);
    mmPrintf("+----- mid ");
    fill("-", near + 10, far - 1);
    mmPrintf("+------- far ---\n");

    // The van der Waals pair must come first, because without charge smoothing only the first two
    // entries are drawn.
    std::array ticks{scale.column(ranges.vdw), scale.column(ranges.vdw2), scale.column(ranges.farElect),
                     scale.column(ranges.farElect2)};
    printTicks(std::span(ticks).first(smoothsCharges ? 4 : 2));
    mmPrintf(" VdW Smooth: ");
    printBounds(scale, ranges.vdw, ranges.vdw2);
    if (smoothsCharges) {
        mmPrintf("\n Charge Sm.: ");
        printBounds(scale, ranges.farElect, ranges.farElect2);
    }
    mmPrintf("\n\n");
}

void printRunSummary(const FFContext& ctx, int nConstraints, bool usedExtensions) {
    printRunType(ctx.keyFlags, nConstraints);
    const char* method = methodName(ctx);
    if (method == nullptr) {
        mmPrintf(" %-20s: %15s\n !! unknown Force-Field\n", "Method", "????");
        return;
    }
    mmPrintf(" %-20s: %15s%s\n", "Method", method, usedExtensions ? " (with extensions)" : "");
    mmPrintf(" %-20s: %15s\n", "Stoichiometry", formatFormula(ctx.atomicNumbers, 60).c_str());
    mmPrintf(" %-20s: %15d\n", "Number of Atoms", ctx.nAtoms);
}

void printExcludedPairs(const FFContext& ctx) {
    const auto printList = [&](const char* heading, const PairList& list) {
        mmPrintf("\n%s:\n", heading);
        printPairLabels(ctx, list);
        // Holds for an empty list as well: 0 or 6 pairs get this newline, 7 do not.
        if (list.pairCount() % 3 == 0) mmPrintf("\n");
    };
    printList("Short-Range-Only atom pairs", ctx.pairs.excludedPairs);
    printList("1-4 interactions", ctx.pairs.pairs14);
}

}  // namespace qlmin
