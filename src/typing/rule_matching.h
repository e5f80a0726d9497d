// Matches typing rules against atoms.
#pragma once

#include "typing/bonding_table.h"
#include "typing/type_rule.h"

namespace qlmin {

/// Each spec takes the first free neighbour that it accepts, and never gives it back.
bool matchTypeRule(Entries entries, const BondingEntry& atom, const BondPattern& pattern);

// Both scans end at the first marker row and give null when they find nothing.

/// The matching row of highest priority, the last among equals. A matching veto row discards those before it.
const TypeRule* findBestTypeRule(Entries entries, const RuleChain& rules, int atom);
const TypeRule* findLastTypeRule(Entries entries, const RuleChain& rules, int atom);

}  // namespace qlmin
