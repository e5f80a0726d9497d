/*
 * Prints the minimizer's progress as lines of fixed-width columns, more of them at higher print
 * levels. Header, cycle lines and rule are put together separately, so their order and widths
 * agree only by hand: a column added to one needs its place in the others. The exported functions
 * check the level and return early; the helpers rely on that. Cycle data come in ready-made,
 * except for the closing line, which computes its own gradient statistics.
 */
#include "minimizer/cycle_table.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "support/messages.h"
#include "support/number_format.h"

namespace qlmin {
namespace {

void printTitles(std::initializer_list<const char*> titles) {
    for (const char* title : titles) mmPrintf("%-10s", title);
}

void printValues(std::initializer_list<double> values) {
    for (const double value : values) mmPrintf("%s", fmtNum(2, value));
}

// The titles must keep the order of the values in printGeometryColumns: two up to detail 2, four
// at 3 and eight from 4 on. They are padded to ten characters, so a longer one would shift those
// after it.
void printHeader(int detail) {
    mmPrintf("%-5s %-12s%-10s", "Cycle", "   E", "   Gmax");
    if (detail <= 2) printTitles({" maxDist", " MaxTors"});
    if (detail == 3) printTitles({"   <G>  ", " maxDist", "   <dX>", " maxTors"});
    if (detail >= 4) {
        printTitles({"   <G>  ", " maxDist", " <dX>", " maxTors", " <Tors>", " maxAng ", " <Ang>", " absX"});
    }
    if (detail > 1) mmPrintf(" %-6s%-10s%-5s%-3s ", "#CG    M", " |R|n", " %P", "Line");
    mmPrintf("   %s\n", detail > 1 ? "Tests" : " ");
}

void printRule(int detail) {
    // The 30 blanks span Gmax and the two geometry titles of details 1 and 2, ten characters each.
    mmPrintf("%-5s %-12s%30s", " ====", "==========", "");
    if (detail > 1) mmPrintf(" %-6s%-10s%12s", " ====", "==========", "");
    mmPrintf("\n");
}

void printLeadingColumns(const Cycle& cycle) {
    mmPrintf("%4d %s%s", cycle.iteration, fmtNum(5, cycle.energy), fmtNum(2, cycle.gradient.maxAtom));
}

void printGeometryColumns(int detail, const Cycle& cycle) {
    const GeometryChange& change = cycle.change;
    if (detail <= 2) {
        mmPrintf("%s%10.6f", fmtNum(2, change.distance.max), change.torsion.max);
        return;
    }
    printValues({cycle.gradient.rms, change.distance.max, change.distance.rms, change.torsion.max});
    if (detail >= 4) printValues({change.torsion.rms, change.angle.max, change.angle.rms, cycle.largestMove});
}

// The format changes with the size so that typical values fill six characters: 250 gives "250",
// 12.5 gives "12.5" and 3000, with exponent 3, gives "3e+3".
void printPercentage(double percent) {
    const double exponent = std::trunc(std::log10(percent));
    if (percent >= 999) {
        mmPrintf(" %1.0fe+%.0f ", percent / std::pow(10, exponent), exponent);
    } else if (percent >= 100) {
        mmPrintf(" %3.0f  ", percent);
    } else if (percent >= 1) {
        mmPrintf(" %4.1f ", percent);
    } else if (percent < 1e-30) {
        // The logarithm of zero is minus infinity, so a zero step has to be caught here, before
        // the last branch would divide by a power of it.
        mmPrintf("  0.0 ");
    } else {
        // Truncation rounds a negative exponent towards zero, hence the factor of ten and the
        // exponent less one: 0.02 has log10 -1.7, truncated to -1, and 10 * 0.02 / 0.1 prints as
        // "2e-2".
        mmPrintf(" %1.0fe%.0f ", 10 * percent / std::pow(10, exponent), exponent - 1);
    }
}

void printSearchColumns(const Cycle& cycle) {
    const DirectionResult& direction = cycle.direction;
    // A minus sign on the iteration count marks a cycle with a new preconditioner; a count of 0
    // shows no sign.
    mmPrintf("%5d   %2d%s", cycle.newPreconditioner ? -direction.iterations : direction.iterations, direction.code(),
             fmtNum(2, direction.relativeResidual));
    printPercentage(100 * cycle.search.step);
    mmPrintf("%2d %2d ", cycle.search.evaluations, cycle.search.code);
}

// One sign for each test, then a fixed dash and the credit, with a blank for zero: all five passed
// with credit 2 prints "+++++-2", with a "b" in front from detail 3 on.
void printTestColumns(int detail, const Convergence& tests) {
    const auto mark = [](bool passed) { return passed ? '+' : '-'; };
    mmPrintf("%s%c%c%c%c%c-", detail >= 3 ? "b" : "", mark(tests.energyGroup), mark(tests.maxGradient),
             mark(tests.rmsGradient), mark(tests.maxDistance), mark(tests.rmsDistance));
    if (tests.credit == 0) {
        mmPrintf(" ");
    } else {
        mmPrintf("%1d", tests.credit);
    }
}

void printTest(const char* name, Criterion criterion, const char* rule) {
    mmPrintf("Test %s : %s <? %s (%s)  %s\n", name, fmtNum(2, criterion.value), fmtNum(2, criterion.threshold), rule,
             criterion.passed() ? " PASSED " : "*FAILED*");
}

}  // namespace

void printFirstLine(int detail, const Cycle& cycle) {
    if (detail == 0) return;
    printHeader(detail);
    printLeadingColumns(cycle);
    mmPrintf("\n");
}

void printCycleLine(int detail, const Cycle& cycle, const Convergence& convergence) {
    if (detail == 0) return;
    printLeadingColumns(cycle);
    printGeometryColumns(detail, cycle);
    if (detail > 1) {
        printSearchColumns(cycle);
        printTestColumns(detail, convergence);
    }
    mmPrintf("%s\n", detail > 1 ? "" : "  ");
}

void printLastLine(int detail, const Cycle& cycle, long innerIterations, MinimizerStatus status) {
    if (detail == 0) return;
    printRule(detail);
    // An energy with an exponent fills its field to the last character; without a blank after it, Gmax's digits
    // would read as more of the exponent. Fields that end in a blank already are printed as they always were.
    const std::string_view energy = fmtNum(8, cycle.energy);
    const char* gap = energy.ends_with(' ') ? "" : " ";
    // The %s reads energy.data() up to its null character, so the view must cover a whole string
    // and not a part of one.
    mmPrintf("%4d %s%s%.1g%20s", cycle.iteration, energy.data(), gap, cycle.gradient.maxAtom, "");
    if (detail > 1) {
        mmPrintf("%5ld   %2d%10s%7d\n", innerIterations, static_cast<int>(status), "", cycle.search.evaluations);
    } else {
        mmPrintf("  \n");
    }
}

void printClosingLine(const FFContext& ctx, int iteration, double energy, std::span<const Vec3> gradient) {
    // A span's first() must not ask for more than the span holds, hence the minimum with the
    // gradient's own size.
    const auto variables = gradient.first(std::min<std::size_t>(gradient.size(), ctx.variables.nVariableAtoms));
    // Members not named here take their default values, so the line has no search of its own to
    // report.
    const Cycle cycle{.iteration = iteration, .energy = energy, .gradient = gradientStats(variables)};
    printLastLine(ctx.printLevel, cycle, 0, MinimizerStatus::Converged);
}

void printConvergenceTests(int detail, const Criteria& criteria) {
    if (detail < 2) return;
    mmPrintf("\n");
    printTest("1a", criteria.energyDrop, " dE/E < TOLE       ");
    printTest("1b", criteria.stepSize, " dX/X < TOLE^(1/2) ");
    printTest("1c", criteria.rmsComponent, "|G|/E < TOLE^(1/3) ");
    printTest("2a", criteria.maxGradient, " Gmax < TOLG       ");
    printTest("2b", criteria.rmsGradient, "  |G| < TOLG*0.5   ");
    printTest("3a", criteria.maxDistance, "dXmax < TOLB       ");
    printTest("3b", criteria.rmsDistance, " <dX> < TOLB*0.05  ");
}

}  // namespace qlmin
