// The search for the out-of-plane constant of a centre with three neighbours.
#pragma once

#include <optional>

#include "context/ff_context.h"
#include "forcefield/mmff/parameters.h"

namespace qlmin {

struct OopMatch {
    double koop;  ///< md·Å/rad²
    int cost;     ///< 4 for each step down, and 1 for each wildcard of the row
};

std::optional<OopMatch> findOutOfPlane(const FFContext& ctx, const MmffParameters& parameters, const OopTerm& term);

}  // namespace qlmin
