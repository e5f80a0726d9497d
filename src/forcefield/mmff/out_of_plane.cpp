/*
 * Finds the out-of-plane constant by trying the atoms' own types and then three levels of
 * equivalents. At each level the rows of the centre form one run of the sorted table, and every
 * row that fits is priced by level and wildcards. A row without wildcards ends the search at once;
 * otherwise the cheapest one is returned, or nothing.
 */
#include "forcefield/mmff/out_of_plane.h"

#include <algorithm>
#include <array>

#include "forcefield/mmff/terms.h"

namespace qlmin {
namespace {

/// Nothing when the row does not fit the sorted outer types.
std::optional<int> countWildcards(const OopRow& row, const std::array<int, 3>& outer) {
    int nWildcards = 0;
    for (std::size_t column = 0; column < outer.size(); ++column) {
        if (row.outer[column] == 0) {
            ++nWildcards;
        } else if (row.outer[column] != outer[column]) {
            return std::nullopt;
        }
    }
    return nWildcards;
}

}  // namespace

std::optional<OopMatch> findOutOfPlane(const FFContext& ctx, const MmffParameters& parameters, const OopTerm& term) {
    constexpr int nLevels = 4;
    std::optional<OopMatch> best;
    for (int level = 0; level < nLevels; ++level) {
        // Level 0 never reads `equiv`, so the step of -1 passed for the outer atoms is harmless
        // there.
        const auto standIn = [&](int atom, int step) {
            return level == 0 ? typeOf(ctx, atom) : propsOf(ctx, atom).equiv[step];
        };
        const int centre = standIn(term.j, 0);
        std::array outer{standIn(term.i, level - 1), standIn(term.k, level - 1), standIn(term.l, level - 1)};
        // The columns of a row are ascending, so the outer types must be too.
        std::ranges::sort(outer);

        const auto& table = parameters.oopRowTable;
        for (auto row = std::ranges::lower_bound(table, centre, {}, &OopRow::centre);
             row != table.end() && row->centre == centre; ++row) {
            const std::optional<int> nWildcards = countWildcards(*row, outer);
            if (!nWildcards) continue;
            const OopMatch match{row->koop, 4 * level + *nWildcards};
            // A row without wildcards beats any with them, however many steps down it was found.
            if (*nWildcards == 0) return match;
            // The strict comparison keeps the earlier row on a tie.
            if (!best || match.cost < best->cost) best = match;
        }
    }
    return best;
}

}  // namespace qlmin
