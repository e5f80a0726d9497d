// The reports that several force fields have in common.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "forcefield/vdw_classes.h"

namespace qlmin {

/// The keyword print level from which a set-up lists its terms.
inline bool reportsTerms(const FFContext& ctx) { return ctx.keywordPrintLevel() >= 3; }

void printQuarticStretchHeading();
/// One bond's line; `ending` follows the numbers and brings the line end.
void printQuarticStretch(const FFContext& ctx, int bond, const char* ending);

/// The line of one pair of classes a <= b; `ending` as above.
void printVdwPair(const NonbondedParameters& parameters, std::span<const int> typeOfClass, int a, int b,
                  const char* ending);
void printVdwPairs(const NonbondedParameters& parameters, std::span<const int> typeOfClass);

/// What is amiss with one pair's fit, as far as the print level asks for it.
void printSwitchWarnings(const SwitchFit& fit, int printLevel);

}  // namespace qlmin
