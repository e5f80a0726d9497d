// An atom as the typing rules see it: its neighbours sorted by kind of bond, and the rule that it has so far.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "context/ff_context.h"
#include "typing/geometry_class.h"
#include "typing/type_rule.h"

namespace qlmin {

inline constexpr int noAtom = -1;

/// Atoms, in the order of the bond table.
struct NeighbourList {
    static constexpr int capacity = 9;

    int count = 0;
    std::array<int, capacity> atoms{};

    const int* begin() const { return atoms.data(); }
    const int* end() const { return atoms.data() + count; }
    /// The first n, or all if there are fewer.
    std::span<const int> first(int n) const { return std::span(atoms).first(std::min(n, count)); }
};

struct BondingEntry {
    int element = 0;
    int nConn = 0;  ///< ligand bonds do not count
    const TypeRule* rule = nullptr;
    int geometry = Geometry::None;
    NeighbourList singles, doubles, triples, quadruples, aromatics, ligands;

    /// 0 without a rule.
    int type() const { return rule == nullptr ? 0 : rule->type; }
    std::string_view symbol() const { return rule == nullptr ? std::string_view() : rule->symbol(); }
    bool isTerminalHydrogen() const;
    /// The atom on which a terminal oxygen or sulfur hangs, or `noAtom`.
    int centralAtom() const;
    /// Takes the rule, if there is one, unless the present rule has a higher priority. Says whether it did.
    bool offer(const TypeRule* candidate) {
        if (candidate == nullptr || (rule != nullptr && rule->priority > candidate->priority)) return false;
        rule = candidate;
        return true;
    }
};

using Entries = std::span<const BondingEntry>;

/// One entry per atom, none with a rule. Neighbours beyond a list's room are left out with a warning.
CountedVector<BondingEntry> buildBondingTable(const FFContext& ctx, bool dump);

}  // namespace qlmin
