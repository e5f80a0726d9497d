// X-types: types made up for atoms that no rule fits. They accumulate over the life of the process.
#pragma once

#include "typing/typing_run.h"

namespace qlmin {

inline constexpr int maxXTypes = 110;

/// How long a typer's caller reads the properties behind the number. Once the table is full, an x-type that was only
/// ever needed for a set-up gives up its place.
enum class XTypeNeed { ForSetUp, ForGood };

enum class XTypeOrigin { Reused, Made, Exhausted };

/// Gives the atom the x-type of its bonding and geometry, which is made if it is the first such atom. A stored x-type
/// serves only atoms that would have made it the same, so no energy depends on the molecules that came before.
XTypeOrigin assignXType(TypingRun& run, int atom, XTypeNeed need);

void dumpXTypes();

}  // namespace qlmin
