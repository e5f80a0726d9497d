// Which rings an angle or a torsion lies in.
#pragma once

#include "context/atom_typing.h"

namespace qlmin {

/// Calls visit(ring) for each of the smallest rings of `a` that also holds `b` and `c`.
template <class Visit>
void forEachCommonRing(const AtomTyping& typing, int a, int b, int c, Visit&& visit) {
    if (typing.rings.empty() || typing.ringMembership[b][0] == noRing || typing.ringMembership[c][0] == noRing) return;
    for (const int index : typing.ringMembership[a]) {
        if (index == noRing) return;
        const Ring& ring = typing.rings[index];
        if (ring.holds(b) && ring.holds(c)) visit(ring);
    }
}

/// The size of the smallest ring that holds all three atoms; 0 when none does.
inline int smallestCommonRing(const AtomTyping& typing, int a, int b, int c) {
    int size = 0;
    forEachCommonRing(typing, a, b, c, [&](const Ring& ring) {
        if (size == 0 || ring.size < size) size = ring.size;
    });
    return size;
}

struct TorsionRings {
    bool three = false;  ///< holds either of its angles
    bool four = false;   ///< holds all four atoms
    bool five = false;
};

inline TorsionRings ringsOfTorsion(const AtomTyping& typing, int i, int j, int k, int l) {
    TorsionRings rings;
    forEachCommonRing(typing, i, j, k, [&](const Ring& ring) {
        rings.three = rings.three || ring.size == 3;
        rings.four = rings.four || (ring.size == 4 && ring.holds(l));
        rings.five = rings.five || (ring.size == 5 && ring.holds(l));
    });
    rings.three = rings.three || smallestCommonRing(typing, j, k, l) == 3;
    return rings;
}

}  // namespace qlmin
