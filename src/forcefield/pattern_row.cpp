/*
 * Unpacks one flat run of numbers into six neighbour lists, then refuses a pattern that has both
 * quadruple bonds and ligands.
 */
#include "forcefield/pattern_row.h"

#include <algorithm>
#include <cstdlib>

#include "typing/file_rules.h"

namespace qlmin {

State fillNeighbourLists(BondPattern& pattern, std::span<const int> numbers, const char* line) {
    constexpr int beyondAnyAtom = 1000;
    auto number = numbers.begin();
    for (NeighbourSpecs* list : {&pattern.singles, &pattern.doubles, &pattern.triples, &pattern.quadruples,
                                 &pattern.aromatics, &pattern.ligands}) {
        if (number == numbers.end()) break;
        // The clamp also keeps std::abs defined for the lowest int.
        list->count = std::clamp(*number++, -beyondAnyAtom, beyondAnyAtom);
        const int nEntries = list == &pattern.singles ? std::abs(list->count) : list->count;
        for (int entry = 0; entry < nEntries && number != numbers.end(); ++entry) {
            const int spec = *number++;
            // A zero ends the list early: 2 5 0 1 7 gives singles {5} with count 2, then doubles
            // {7} with count 1.
            if (spec == 0) break;
            if (entry < std::ssize(list->specs)) list->specs[entry] = spec;
        }
    }
    if (pattern.quadruples.count == 0 || pattern.ligands.count == 0) return State::Success;
    return refuseLine("  Type may not have quad-bonds && ligand bonds", line);
}

}  // namespace qlmin
