/*
 * Tests analytic derivatives against finite differences of energies and gradients sampled around
 * one centre point. announceCheck comes first, because it prints the heading under which
 * checkVariable lists its values. checkVariable then runs once per variable and gathers its errors
 * in the Spread members of DerivativeCheck, and concludeCheck prints them at the end. The
 * numerical Hessian is not assembled here: the caller passes it to concludeCheck, which compares
 * it block by block with ctx.hessian.
 */
#include "host/derivative_check.h"

#include <algorithm>
#include <cmath>

#include "support/messages.h"
#include "support/number_format.h"

namespace qlmin {
namespace {

/// The squared error that gets a warning; relative for Hessian entries above 1.
constexpr double warningSquare = 2.5e-9;

void printSixToALine(int index, double value) { mmPrintf("%14.8g %s", value, index % 6 == 5 ? "\n" : ""); }

// The limit is 5e-5 squared, absolute up to an entry of 1 and relative above it. An entry of 200
// may be off by 200 * 5e-5 = 0.01.
bool isOff(double numerical, double error) { return square(error) > warningSquare * std::max(1.0, square(numerical)); }

/// Returns the largest error.
double checkHessianBlock(const FFContext& ctx, HessPairClass pairClass, int i, int j, const Mat3& numerical,
                         const Mat3& analytic) {
    // Analytic minus numerical, the opposite sign to the gradient error in checkVariable.
    const Mat3 error = analytic - numerical;
    double largest = 0;
    bool anyOff = false;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            largest = std::max(largest, std::abs(error[row][column]));
            anyOff |= isOff(numerical[row][column], error[row][column]);
        }
    }
    // A block within the limit prints nothing, but its largest error still counts in the summary.
    if (!anyOff) return largest;

    const std::span<const Vec3> xyz = coordinatesOf(*ctx.molecule);
    mmPrintf(" HESSIAN WARNING: %4s x %4s  < %d > r= %8.4f ( %8.1e )\n", ctx.label(i), ctx.label(j),
             static_cast<int>(pairClass), pointDistance(xyz[i], xyz[j]), largest);
    for (int row = 0; row < 3; ++row) {
        const Vec3 n = numerical[row];
        const Vec3 a = analytic[row];
        mmPrintf("%c [ %#12.6f %#12.6f %#12.6f ] %c [ %#12.6f %#12.6f %#12.6f ]  <", row == 0 ? 'n' : ' ', n.x, n.y,
                 n.z, row == 0 ? 'A' : ' ', a.x, a.y, a.z);
        for (int column = 0; column < 3; ++column) {
            mmPrintf(" %6.0e%c", error[row][column], isOff(n[column], error[row][column]) ? '*' : ' ');
        }
        mmPrintf(" >  \n");
    }
    mmPrintf("\n");
    return largest;
}

void printSpread(const char* title, const Spread& spread, double count) {
    // The lower bound on the count avoids a division by zero. A single atom has no off-diagonal
    // blocks, so its count is 0 and the average prints as sqrt(1e-7), about 3.2e-4.
    mmPrintf(" %-28s: Max   = %10s, average = %10s\n", title, fmtNum(2, spread.largest()),
             fmtNum(2, std::sqrt((spread.sumOfSquares + 1e-7) / std::max(count, 1.0))));
}

}  // namespace

void announceCheck(const FFContext& ctx, const DerivativeCheck& check) {
    if (ctx.printLevel <= 3) return;
    mmPrintf("\n\nAnalytical Gradient\n");
    const std::span<const double> gradient = asConstDoubles(check.centre.gradient);
    for (int k = 0; k < ctx.variables.nVariables(); ++k) printSixToALine(k, gradient[k]);
    mmPrintf("\n\nNumerical Gradient  (delta = %8.2e)\n", check.step);
}

void checkVariable(const FFContext& ctx, DerivativeCheck& check, int variable, const Sample& plus,
                   const Sample& minus) {
    const double h = check.step;
    const std::span<const double> g = asConstDoubles(check.centre.gradient);
    const double numerical = (plus.energy - minus.energy) / (2 * h);
    const double error = numerical - g[variable];
    check.gradientError.add(error);
    if (ctx.printLevel > 3) printSixToALine(variable, numerical);
    if (square(error) > warningSquare) {
        // The gap between the one-sided and the central difference is printed after "+-", as a
        // measure of how far the numerical value depends on the step.
        const double forward = (plus.energy - check.centre.energy) / h;
        // Variables come in threes per map entry: variable 7 belongs to entry 7 / 3 = 2 and is its
        // y, as 7 % 3 = 1.
        mmPrintf(" GRADIENT WARNING: %4s (%c) %#14.8g +-%5.1e <-n|a-> %#14.8g   %7.2e\n",
                 ctx.label(ctx.variables.crdMap[variable / 3].atom), 'x' + variable % 3, numerical,
                 std::abs(numerical - forward), g[variable], error);
    }

    // The mean of both one-sided slopes is the central difference, and half their gap its
    // uncertainty. With h = 0.01 and gradients 0.981, 1.0 and 1.021 the slopes are 1.9 and 2.1,
    // giving 2.0 and 0.1.
    for (int q = 0; q < ctx.variables.nVariables(); ++q) {
        const double forward = (asConstDoubles(plus.gradient)[q] - g[q]) / h;
        const double backward = (g[q] - asConstDoubles(minus.gradient)[q]) / h;
        check.uncertainty.add((forward - backward) / 2);
        (q / 3 == variable / 3 ? check.diagonal : check.offDiagonal).add((forward + backward) / 2);
    }
}

void concludeCheck(const FFContext& ctx, const DerivativeCheck& check, DenseHessian numerical) {
    mmPrintf("\n Error in Analytical Gradient: worst = %10s, average = %10s\n",
             fmtNum(2, check.gradientError.largest()), fmtNum(2, check.gradientError.rms()));

    Spread error;
    ctx.hessian.forEachBlock([&](int i, int j, const Mat3& analytic, HessPairClass pairClass) {
        error.add(checkHessianBlock(ctx, pairClass, i, j, numerical.block(i, j), analytic));
    });
    const double n = ctx.nAtoms;
    mmPrintf(" Error in Analytical Hessian : worst = %10s, average = %10s\n", fmtNum(2, error.largest()),
             fmtNum(7, std::sqrt(2 * error.sumOfSquares / ((3 * n + 1) * 3 * n))));
    printSpread("Block Diagonal Hessian", check.diagonal, 9 * n);
    printSpread("Off Diagonal Hessian", check.offDiagonal, 9 * (n * n - n));
    printSpread("Unc. in Numerical Hessian", check.uncertainty, 9 * n * n);
}

}  // namespace qlmin
