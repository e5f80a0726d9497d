// The typing rules that a parameter file adds to a typer's built-in ones.
#pragma once

#include <array>
#include <vector>

#include "support/state.h"
#include "typing/type_rule.h"

namespace qlmin {

/// Retypes an atom of an aromatic ring.
struct AromaticRule {
    std::array<char, 12> oldSymbol{};
    TypeRule newRule;
    int element = 0;
    int ringSize = 0;
    int l5 = 0;
    int imCat = 0;
    int n5Anion = 0;
    int extra = 0;
};

enum class RuleSet { Mmff, Charmm };

struct FileRules {
    RuleSet extends;
    std::vector<TypeRule> general;       ///< SYMB
    std::vector<TypeRule> hydrogen;      ///< HDEF
    std::vector<AromaticRule> aromatic;  ///< AROM
};

// Each of these refuses a row that is bad or one too many, with a message that quotes the file's line.
State addGeneralRule(FileRules& rules, const TypeRule& rule, const char* line);
State addHydrogenRule(FileRules& rules, const TypeRule& rule, const char* line);
/// Parses a data line of an AROM section. Call it after all SYMB rows have been added.
State addAromaticRule(FileRules& rules, const char* line);

}  // namespace qlmin
