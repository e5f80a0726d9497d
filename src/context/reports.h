// The tables that describe a context. Each decides from the print levels whether it prints.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

void printEnergyComponents(const FFContext& ctx);
void printCoordinates(const FFContext& ctx, std::span<const Vec3> xyz);
void printTermCounts(const FFContext& ctx);
void printBlockMatrix(const SparseHessian& hessian);
/// Numbered pairs of labels, three to a line; the caller prints the heading and decides on the level.
void printPairLabels(const FFContext& ctx, const PairList& list);

}  // namespace qlmin
