// A complex with ligand points.
#pragma once

#include <cmath>
#include <numbers>

#include "common/fixtures.h"
#include "support/elements.h"

namespace qlmin::test {

/// Iron, then for each ring its ligand point and five pairs of carbon and hydrogen.
inline Structure ferrocene() {
    Structure structure{"", {{Element::Fe}}};
    for (const double z : {1.65, -1.65}) {
        const int point = static_cast<int>(structure.atoms.size());
        structure.atoms.push_back({Element::Dummy, {0, 0, z}});
        structure.bonds.push_back({0, point});
        for (int corner = 0; corner < 5; ++corner) {
            const double angle = 0.4 * std::numbers::pi * corner;
            const int carbon = point + 1 + 2 * corner;
            structure.atoms.push_back({Element::C, {1.21 * std::cos(angle), 1.21 * std::sin(angle), z}});
            structure.atoms.push_back({Element::H, {2.29 * std::cos(angle), 2.29 * std::sin(angle), z}});
            structure.bonds.push_back({carbon, carbon + 1});
            structure.bonds.push_back({carbon, point + 1 + 2 * ((corner + 1) % 5), QLMIN_BOND_AROMATIC});
            structure.bonds.push_back({carbon, point, QLMIN_BOND_LIGAND});
        }
    }
    return structure;
}

}  // namespace qlmin::test
