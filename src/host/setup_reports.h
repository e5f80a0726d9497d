// What a new context says about itself.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// The distance classes and the smoothing ranges, drawn to scale.
void printRangeDiagram(const NonbondedRanges& ranges);
void printRunSummary(const FFContext& ctx, int nConstraints, bool usedExtensions);
void printExcludedPairs(const FFContext& ctx);

}  // namespace qlmin
