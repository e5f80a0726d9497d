// The words in which the rule tables are written.
//
// rule("C=ON", CarbonylC, C, single(N, any), dbl(O)) types a carbon that has two single bonds, one of them to a
// nitrogen, a double bond to an oxygen, and no other bond.
#pragma once

#include <algorithm>
#include <string_view>

#include "support/elements.h"
#include "typing/type_rule.h"

namespace qlmin::notation {

inline constexpr int H = Element::H, C = Element::C, N = Element::N, O = Element::O, Si = Element::Si, P = Element::P,
                     S = Element::S;
inline constexpr int F = Element::F, Cl = Element::Cl, Br = Element::Br, I = Element::I;
inline constexpr int Li = Element::Li, Na = Element::Na, K = Element::K, Mg = Element::Mg, Ca = Element::Ca,
                     Al = Element::Al, Fe = Element::Fe, Cu = Element::Cu, Zn = Element::Zn;

/// Among neighbours it must come last.
inline constexpr int any = Wildcard::Any;
inline constexpr int heavy = Wildcard::NotHydrogen;
inline constexpr int metal = Wildcard::Metal;
inline constexpr int organic = Wildcard::Organic;
/// An atom that has this type so far.
constexpr int typed(int type) { return -type; }

inline constexpr int noType = 0;
inline constexpr int veto = -1;

struct Bonds {
    NeighbourSpecs BondPattern::*kind;
    NeighbourSpecs neighbours;

    constexpr void addTo(TypeRule& row) const {
        row.pattern.*kind = neighbours;
        if (kind != &BondPattern::ligands) row.pattern.nConn += neighbours.count;
    }
};

template <class... Specs>
constexpr Bonds single(Specs... specs) {
    return {&BondPattern::singles, {sizeof...(specs), {specs...}}};
}
template <class... Specs>
constexpr Bonds dbl(Specs... specs) {
    return {&BondPattern::doubles, {sizeof...(specs), {specs...}}};
}
template <class... Specs>
constexpr Bonds triple(Specs... specs) {
    return {&BondPattern::triples, {sizeof...(specs), {specs...}}};
}
template <class... Specs>
constexpr Bonds quadruple(Specs... specs) {
    return {&BondPattern::quadruples, {sizeof...(specs), {specs...}}};
}
template <class... Specs>
constexpr Bonds aromatic(Specs... specs) {
    return {&BondPattern::aromatics, {sizeof...(specs), {specs...}}};
}
constexpr Bonds ligands(int count) { return {&BondPattern::ligands, {count}}; }

/// Bonds that list more neighbours than they count.
constexpr Bonds countedAs(int count, Bonds bonds) {
    bonds.neighbours.count = count;
    return bonds;
}

struct Connections {
    int count;
    constexpr void addTo(TypeRule& row) const { row.pattern.nConn = count; }
};

/// Written after the bonds, it overrides their sum. No atom fits such a row, which only a hint or a name can select.
constexpr Connections connections(int count) { return {count}; }
/// At least one bond, of any kind.
inline constexpr Connections bonded{-1};

struct Priority {
    int rank;
    constexpr void addTo(TypeRule& row) const { row.priority = rank; }
};

constexpr Priority priority(int rank) { return {rank}; }

template <class... Clauses>
constexpr TypeRule rule(std::string_view name, int type, int element, const Clauses&... clauses) {
    TypeRule row{paddedName(name), type, {element}};
    (clauses.addTo(row), ...);
    return row;
}

/// Ends the rows of one element. A name records a type of that element which a later step gives out.
constexpr TypeRule groupEnd(std::string_view name = "", int type = noType) {
    return rule(name, type, Marker::GroupEnd);
}
inline constexpr TypeRule passEnd = rule("", noType, Marker::PassEnd);

/// The row with this symbol; it does not compile without one.
consteval const TypeRule& named(Rules rows, std::string_view symbol) {
    return *std::ranges::find(rows, symbol, &TypeRule::symbol);
}

}  // namespace qlmin::notation
