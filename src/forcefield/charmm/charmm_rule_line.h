// A typing rule as the SYMB and HDEF sections of a CHARMM parameter file write it.
#pragma once

#include <optional>

#include "forcefield/charmm/charmm_dict.h"
#include "typing/type_rule.h"

namespace qlmin {

/// Name, type number, element, connections, then for each kind of bond a count and that many neighbours, as numbers
/// or element symbols. Says what is wrong with a line that it refuses.
std::optional<TypeRule> parseTypeRuleLine(const char* line, const CharmmDict& dictionary);

}  // namespace qlmin
