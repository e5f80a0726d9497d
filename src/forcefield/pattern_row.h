// The neighbour lists of a typing rule, as the parameter files write them: each a count, then its entries.
#pragma once

#include <span>

#include "support/state.h"
#include "typing/type_rule.h"

namespace qlmin {

/// Fills the lists, from single bonds to ligands, for as long as the numbers last. `line` is quoted on failure.
State fillNeighbourLists(BondPattern& pattern, std::span<const int> numbers, const char* line);

}  // namespace qlmin
