// The minimizer's table of cycles. `detail` is the print level; at 0 nothing is printed.
#pragma once

#include "minimizer/convergence.h"

namespace qlmin {

/// The header, and the line of the starting point.
void printFirstLine(int detail, const Cycle& cycle);
void printCycleLine(int detail, const Cycle& cycle, const Convergence& convergence);
/// The rule, and the line of the final point.
void printLastLine(int detail, const Cycle& cycle, long innerIterations, MinimizerStatus status);
/// The same for an energy and gradient that were computed after the minimizer.
void printClosingLine(const FFContext& ctx, int iteration, double energy, std::span<const Vec3> gradient);
/// From detail 2 on.
void printConvergenceTests(int detail, const Criteria& criteria);

}  // namespace qlmin
