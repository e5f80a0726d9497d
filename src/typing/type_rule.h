// A typing rule: a name and a type number for the atoms whose bonding fits a pattern.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "context/atom_typing.h"

namespace qlmin {

/// The neighbour specs that are neither an element nor a type.
struct Wildcard {
    enum : int {
        Any = 0,
        NotHydrogen = -999,
        Metal = -1000,
        Organic = -1002,  ///< H, C, N, O, F, Si, P, S, Cl, Br or I, asked of the first free neighbour only
    };
};

/// The element codes of the rows that divide a table. They match nothing, and a scan ends at them.
struct Marker {
    enum : int { Highest = -400, GroupEnd = -500, PassEnd = -32768 };
};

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

    constexpr bool isMarker() const { return pattern.element <= Marker::Highest; }
    constexpr std::string_view symbol() const { return name.data(); }
};

using Rules = std::span<const TypeRule>;

/// Built-in rows, followed by those that a parameter file adds to them.
struct RuleChain {
    Rules builtIn;
    Rules fromFile{};

    constexpr std::array<Rules, 2> parts() const { return {builtIn, fromFile}; }
};

/// As much of the text as fits before a closing NUL.
template <class Name = TypeName>
constexpr Name paddedName(std::string_view text) {
    Name name{};
    std::copy_n(text.begin(), std::min(text.size(), name.size() - 1), name.begin());
    return name;
}

}  // namespace qlmin
