// X-types: types made up for atoms that no rule fits. They accumulate over the life of the process.
#pragma once

#include "typing/typing_run.h"

namespace qlmin {

inline constexpr int maxXTypes = 110;

enum class XTypeOrigin { Reused, Made, Exhausted };

/// Gives the atom the x-type of its bonding and geometry, which is made if it is the first such atom. A stored x-type
/// serves only atoms that would have made it the same, so no energy depends on the molecules that came before.
/// Once the table is full, those of other molecules give up their places: read its properties only during the set-up.
XTypeOrigin assignXType(TypingRun& run, int atom);

void dumpXTypes();

}  // namespace qlmin
