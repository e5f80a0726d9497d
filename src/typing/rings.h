// Ring perception. Only bonds of a positive type close rings and hold fragments together.
#pragma once

#include "context/atom_typing.h"
#include "support/bond_table.h"

namespace qlmin {

inline bool isLink(int atom, Neighbour neighbour) { return neighbour.type > 0 && neighbour.atom != atom; }

template <class Visit>
void forEachLinked(BondTable bonds, int atom, Visit visit) {
    for (const Neighbour neighbour : bonds.neighbours(atom)) {
        if (isLink(atom, neighbour)) visit(neighbour.atom);
    }
}

/// The connected parts of a molecule, counted from 0 in the order of their lowest atoms.
struct Fragments {
    int count = 0;
    CountedVector<int> fragmentOfAtom;
};

/// Far beyond any molecule or cage; a graph that is denser still is refused as if memory had run out.
inline constexpr int maxRings = 1 << 20;

/// Lists every simple cycle of up to `maxRingSize` atoms, sorted by its atoms. Says why when it fails.
State findRings(int nAtoms, BondTable bonds, CountedVector<Ring>& rings, Fragments& fragments);

/// Fills `typing.ringMembership` from `typing.rings`.
void fillRingMembership(int nAtoms, AtomTyping& typing);

}  // namespace qlmin
