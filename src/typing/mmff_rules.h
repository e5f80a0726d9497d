// The built-in tables of the MMFF94 typer that a parameter file can extend, and their two companions.
#pragma once

#include <span>

#include "typing/file_rules.h"
#include "typing/rule_table.h"

namespace qlmin {

extern const RuleTable merckTypeRules;
/// A row describes the atom that carries the hydrogen.
extern const Rules hTypes;
/// For a hydroxyl hydrogen; a row describes the oxygen's other neighbour.
extern const Rules hoTypes;
extern const Rules ligandPointRules;
extern const std::span<const AromaticRule> aromaticRules;

}  // namespace qlmin
