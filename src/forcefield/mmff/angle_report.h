// The tables of MMFF94's angle and out-of-plane terms.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// Where each term's constants came from, in the order of the term lists.
struct AngleSources {
    CountedVector<char> bends, stretchBends, linearBends;
    CountedVector<int> oopCosts;
};

void printAngleTerms(const FFContext& ctx, const AngleSources& sources);

}  // namespace qlmin
