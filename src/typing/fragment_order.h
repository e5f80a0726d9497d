// The atoms of each fragment in reading order: its backbone from end to end, then the others.
#pragma once

#include "context/ff_context.h"
#include "typing/rings.h"

namespace qlmin {

struct FragmentOrder {
    CountedVector<int> backbone;  ///< the longest chain, with every ring system counted as one link
    CountedVector<int> spinage;   ///< the remaining atoms, ascending
};

/// Needs the rings of `ctx.typing`.
CountedVector<FragmentOrder> orderFragments(const FFContext& ctx, const Fragments& fragments);
void listFragments(const FFContext& ctx, std::span<const FragmentOrder> orders);

}  // namespace qlmin
