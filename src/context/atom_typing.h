// What a typer has found out about the atoms.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "support/allocation.h"

namespace qlmin {

/// Up to eight characters, padded with NULs; the ninth byte always ends it.
using TypeName = std::array<char, 9>;

inline constexpr int maxRingSize = 8;
inline constexpr int noRing = -1;

/// Atoms in order around the ring, starting at the lowest and going towards the lower of its two neighbours.
struct Ring {
    int size = 0;
    std::array<int, maxRingSize> atoms{};

    std::span<const int> members() const { return std::span(atoms).first(size); }
    bool holds(int atom) const { return std::ranges::count(members(), atom) != 0; }
};

struct AtomTyping {
    CountedVector<int> atomTypes;  ///< the hint codes until a typer has run
    CountedVector<TypeName> typeNames;
    CountedVector<double> formalCharges;  ///< empty under SYBYL and X
    CountedVector<double> vdwRadii;       ///< Å; empty except under MMFF94
    CountedVector<Ring> rings;
    CountedVector<std::array<int, 6>> ringMembership;  ///< per atom its smallest rings, then `noRing`
};

}  // namespace qlmin
