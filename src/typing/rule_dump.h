// Prints rule tables, for the highest print levels.
#pragma once

#include "typing/file_rules.h"
#include "typing/type_rule.h"

namespace qlmin {

void printTypeRule(const TypeRule& row);
/// Numbers the rows from `number` on and returns the next number.
int dumpRuleTable(const RuleChain& rules, int number = 0);
void dumpMerckRules(const FileRules& fileRules);

}  // namespace qlmin
