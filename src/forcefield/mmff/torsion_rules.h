// Estimates a torsion that has no row. Halgren, J. Comput. Chem. 17, 616 (1996), whose letters name the rules.
#pragma once

#include <array>
#include <optional>

#include "context/ff_context.h"

namespace qlmin {

struct Barriers {
    std::array<double, 4> torsionV;  ///< kcal/mol
    char source;                     ///< in the report: the step-down level (blank for an exact row) or the rule
};

/// Nothing when the torsion is to have no term. The angle terms must be in place.
std::optional<Barriers> estimateTorsion(const FFContext& ctx, const Dihedral& dihedral);

}  // namespace qlmin
