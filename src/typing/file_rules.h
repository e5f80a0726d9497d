// The typing rules that a parameter file adds to a typer's built-in ones.
#pragma once

#include <array>
#include <vector>

#include "support/state.h"
#include "typing/type_rule.h"

namespace qlmin {

/// Where an atom of a five-membered ring stands relative to the atom that donates a lone pair.
struct RingPlace {
    enum Place : int { Any = 0, Donor = 1, Alpha = 2, Beta = 3, NoDonor = 4 };
};

/// What else an aromatic rule may ask of the ring.
struct RingDemand {
    enum : int { None = 0, FiveCarbons = 1, OneLigandPoint = 2 };
};

/// Retypes an atom of an aromatic ring.
struct AromaticRule {
    using Symbol = std::array<char, 12>;

    Symbol oldSymbol{};  ///< `*` stands for any rest
    TypeRule newRule;
    int element = 0;
    int ringSize = 0;
    int l5 = RingPlace::Any;
    int imCat = 0;    ///< 1 for a cation like imidazolium
    int n5Anion = 0;  ///< 1 for an anion like imidazolide
    int extra = RingDemand::None;
};

enum class RuleSet { Mmff, Charmm };

struct FileRules {
    RuleSet extends;
    std::vector<TypeRule> general;       ///< SYMB
    std::vector<TypeRule> hydrogen;      ///< HDEF
    std::vector<AromaticRule> aromatic;  ///< AROM
};

/// Prints the complaint and quotes a parameter file's line; returns the state of a set-up that ends there.
State refuseLine(const char* complaint, const char* line);

// Each of these refuses a row that is bad or one too many, with a message that quotes the file's line.
State addGeneralRule(FileRules& rules, const TypeRule& rule, const char* line);
State addHydrogenRule(FileRules& rules, const TypeRule& rule, const char* line);
/// Parses a data line of an AROM section. Call it after all SYMB rows have been added.
State addAromaticRule(FileRules& rules, const char* line);

}  // namespace qlmin
