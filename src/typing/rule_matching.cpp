// The matcher and the two ways to scan a table.
#include "typing/rule_matching.h"

#include "support/elements.h"
#include "typing/mmff_types.h"

namespace qlmin {
namespace {

// Tests atoms against the bond patterns of typing rules and picks a row from a chain. An atom is
// turned away by element and bond total first; matchBonds then compares the counts of each bond
// order and the neighbours themselves. forEachMatch hands the matching rows, in table order, to
// findBestTypeRule or findLastTypeRule, which return a pointer into the table. Patterns can ask
// for the type an atom has so far, so the result depends on which steps have already given out
// types.
bool isOrganic(int element) {
    constexpr std::array elements{Element::H, Element::C, Element::N,  Element::O,  Element::F, Element::Si,
                                  Element::P, Element::S, Element::Cl, Element::Br, Element::I};
    return std::ranges::find(elements, element) != elements.end();
}

// A positive spec is an element. The wildcards are tried before the default case, which reads the
// spec as a negated type, so a wildcard must not share its value with a negated type in use.
bool accepts(int spec, const BondingEntry& neighbour) {
    if (spec > 0) return neighbour.element == spec;
    switch (spec) {
    case Wildcard::NotHydrogen: return neighbour.element != Element::H;
    case Wildcard::Metal: return isMetal(neighbour.element) != 0;
    case Wildcard::Organic: return isOrganic(neighbour.element);
    default: return -neighbour.type() == spec;
    }
}

/// A negative demand is a minimum.
bool meets(int count, int demand) { return demand < 0 ? count + demand >= 0 : count == demand; }

// Because a spec keeps what it takes, narrow specs must stand before wide ones. With neighbours N,
// C the specs (heavy, N) fail, as heavy takes the nitrogen, while (N, heavy) fit.
bool matchNeighbourSpecs(Entries entries, const NeighbourList& neighbours, const NeighbourSpecs& wanted) {
    if (!meets(neighbours.count, wanted.count)) return false;
    std::array<bool, NeighbourList::capacity> taken{};
    const auto take = [&](int spec) {
        for (int i = 0; i < neighbours.count; ++i) {
            if (taken[i]) continue;
            taken[i] = accepts(spec, entries[neighbours.atoms[i]]);
            // An organic spec judges the first free neighbour alone and fails if that one is
            // refused; other specs go on looking.
            if (taken[i] || spec == Wildcard::Organic) return taken[i];
        }
        return false;
    };
    for (int slot = 0; slot < std::abs(wanted.count) && wanted.specs[slot] != Wildcard::Any; ++slot) {
        if (!take(wanted.specs[slot])) return false;
    }
    return true;
}

/// Whether the test holds for the neighbours and the specs of every bond order.
template <class Test>
bool forAllOrders(const BondingEntry& atom, const BondPattern& pattern, Test test) {
    return test(atom.singles, pattern.singles) && test(atom.doubles, pattern.doubles) &&
           test(atom.triples, pattern.triples) && test(atom.quadruples, pattern.quadruples) &&
           test(atom.aromatics, pattern.aromatics);
}

bool matchBonds(Entries entries, const BondingEntry& atom, const BondPattern& pattern) {
    const auto isOpen = [](const NeighbourList& /*has*/, const NeighbourSpecs& wanted) { return wanted.count == 0; };
    const auto sameCount = [](const NeighbourList& has, const NeighbourSpecs& wanted) {
        return has.count == wanted.count;
    };
    const auto fits = [&](const NeighbourList& has, const NeighbourSpecs& wanted) {
        return has.count == 0 || matchNeighbourSpecs(entries, has, wanted);
    };
    // A row that asks for a minimum of bonds and lists none is settled here, before ligands or
    // geometry are looked at.
    if (pattern.nConn < 0 && forAllOrders(atom, pattern, isOpen)) return true;
    // Under an exact bond total every order needs exactly its listed count, so a minimum in one of
    // these lists can be met only when nConn is negative.
    if (pattern.nConn >= 0 && !forAllOrders(atom, pattern, sameCount)) return false;
    return forAllOrders(atom, pattern, fits) &&
           (pattern.ligands.count == 0 || matchNeighbourSpecs(entries, atom.ligands, pattern.ligands)) &&
           (pattern.geometry == Geometry::None || pattern.geometry == atom.geometry);
}

/// Kept small so that the scans inline it: the element and the number of bonds turn most rows away.
inline bool matches(Entries entries, const BondingEntry& atom, const BondPattern& pattern) {
    // A negated type in place of the element is compared with the current type alone; the bonds of
    // the pattern are not read.
    if (pattern.element < 0) return -atom.type() == pattern.element;
    if (pattern.element == Wildcard::Any) {
        if (pattern.nConn == 0) return true;
    } else if (pattern.element != atom.element) {
        return false;
    }
    return meets(atom.nConn, pattern.nConn) && matchBonds(entries, atom, pattern);
}

template <class Visit>
void forEachMatch(Entries entries, const RuleChain& rules, const BondingEntry& atom, Visit visit) {
    for (const Rules part : rules.parts()) {
        for (const TypeRule& row : part) {
            // The marker ends the whole scan, so later parts of the chain are not read either.
            if (row.isMarker()) return;
            if (matches(entries, atom, row.pattern)) visit(row);
        }
    }
}

}  // namespace

bool matchTypeRule(Entries entries, const BondingEntry& atom, const BondPattern& pattern) {
    return matches(entries, atom, pattern);
}

const TypeRule* findBestTypeRule(Entries entries, const RuleChain& rules, int atom) {
    const bool isDummy = entries[atom].element == Element::Dummy;
    const TypeRule* best = nullptr;
    forEachMatch(entries, rules, entries[atom], [&](const TypeRule& row) {
        // Type 0 vetoes just as a negative type does. For a dummy atom a LigandPoint row counts as
        // a result, whatever its sign.
        const bool vetoes = row.type <= 0 && !(isDummy && row.type == MmffType::LigandPoint);
        if (vetoes) {
            // This forgets the priority too: matches of priority 5, a veto and priority 1 end with
            // the last row.
            best = nullptr;
        } else if (best == nullptr || row.priority >= best->priority) {
            best = &row;
        }
    });
    return best;
}

// Neither priority nor veto counts here, so a row of type 0 or below can be returned.
const TypeRule* findLastTypeRule(Entries entries, const RuleChain& rules, int atom) {
    const TypeRule* last = nullptr;
    forEachMatch(entries, rules, entries[atom], [&](const TypeRule& row) { last = &row; });
    return last;
}

}  // namespace qlmin
