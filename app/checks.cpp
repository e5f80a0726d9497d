#include "app/checks.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "qlmin.h"

namespace app {
namespace {

/// Twice the bond order, so that an aromatic bond is whole.
int doubledOrder(int type) {
    switch (type) {
    case QLMIN_BOND_LIGAND: return 0;
    case QLMIN_BOND_AROMATIC: return 3;
    default: return 2 * type;
    }
}

/// The lowest valence, doubled, of the elements that organic molecules give hydrogens to; -1 for the others. A charge
/// of either sign takes a bond from hydrogen, carbon and silicon; a negative one gives boron a bond, and a positive one
/// the elements right of carbon.
int doubledValence(const Atom& atom) {
    const int charge = atom.formalCharge;
    int valence = -1;
    switch (atom.atomicNumber) {
    case 1: valence = 1 - std::abs(charge); break;
    case 5: valence = 3 - charge; break;
    case 6:
    case 14: valence = 4 - std::abs(charge); break;
    case 7:
    case 15: valence = 3 + charge; break;
    case 8:
    case 16:
    case 34: valence = 2 + charge; break;
    case 9:
    case 17:
    case 35:
    case 53: valence = 1 + charge; break;
    default: return -1;
    }
    return 2 * std::max(valence, 0);
}

}  // namespace

int atomsShortOfBonds(const Structure& structure) {
    std::vector<int> bonded(structure.atoms.size());
    for (const Bond& bond : structure.bonds) {
        bonded[bond.from] += doubledOrder(bond.type);
        bonded[bond.to] += doubledOrder(bond.type);
    }
    int nShort = 0;
    for (std::size_t atom = 0; atom < bonded.size(); ++atom) {
        nShort += static_cast<int>(bonded[atom] < doubledValence(structure.atoms[atom]));
    }
    return nShort;
}

}  // namespace app
