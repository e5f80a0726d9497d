// A typing rule: a name and a type number for the atoms whose bonding fits a pattern.
#pragma once

#include <array>

#include "context/atom_typing.h"

namespace qlmin {

/// What a rule asks of the neighbours behind one kind of bond.
struct NeighbourSpecs {
    int count = 0;               ///< exactly this many; negative: at least
    std::array<int, 9> specs{};  ///< an atomic number, a negated type or a wildcard each; 0 ends them
};

struct BondPattern {
    int element = 0;  ///< 0: any; negative: the atom's current type, negated, and nothing else is tested
    int nConn = 0;    ///< negative: at least
    NeighbourSpecs singles, doubles, triples, quadruples, aromatics, ligands;
    int geometry = 0;
};

struct TypeRule {
    TypeName name{};
    int type = 0;  ///< 0 or below vetoes the rows before it
    BondPattern pattern;
    int priority = 0;
};

}  // namespace qlmin
