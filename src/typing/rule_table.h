// A typer's main table: three passes of rows grouped by element, then extra rows that are tried on every atom.
#pragma once

#include <algorithm>
#include <array>

#include "support/elements.h"
#include "typing/type_rule.h"

namespace qlmin {

class RuleTable {
public:
    static constexpr int nPasses = 3;

    /// Row 0 belongs to no pass.
    constexpr explicit RuleTable(Rules rows) : rows_(rows) {
        auto row = rows.begin() + 1;
        for (auto& groups : passes_) {
            for (int current = Ungrouped; row->pattern.element != Marker::PassEnd; ++row) {
                const Group group = groupOf(row->pattern.element);
                if (group == Ungrouped || group == current) continue;
                groups[group] = {row, std::ranges::find_if(row, rows.end(), &TypeRule::isMarker)};
                current = group;
            }
            ++row;
        }
        extras_ = {row, rows.end()};
    }

    constexpr Rules rows() const { return rows_; }
    constexpr Rules extras() const { return extras_; }
    /// The rows that a pass, counted from 0, tries on an element.
    constexpr Rules group(int pass, int element) const { return passes_[pass][groupOf(element)]; }

private:
    enum Group { Carbon, Oxygen, Nitrogen, Sulfur, Phosphorus, Halogen, Ungrouped };

    static constexpr Group groupOf(int element) {
        switch (element) {
        case Element::C: return Carbon;
        case Element::O: return Oxygen;
        case Element::N: return Nitrogen;
        case Element::S: return Sulfur;
        case Element::P: return Phosphorus;
        case Element::F:
        case Element::Cl:
        case Element::Br:
        case Element::I: return Halogen;
        default: return Ungrouped;
        }
    }

    Rules rows_;
    std::array<std::array<Rules, Ungrouped + 1>, nPasses> passes_{};
    Rules extras_;
};

}  // namespace qlmin
