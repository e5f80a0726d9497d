// The built-in tables of the CHARMM typer.
#pragma once

#include "typing/rule_table.h"

namespace qlmin {

extern const RuleTable charmmTypeRules;
/// A row describes the atom that carries the hydrogen.
extern const Rules charmmHTypes;

}  // namespace qlmin
