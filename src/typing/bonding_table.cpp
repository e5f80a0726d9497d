// Files the bonds of every atom by their kind.
#include "typing/bonding_table.h"

#include "support/elements.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// Sorts the neighbours of each atom into one list per kind of bond and derives the connection
// count from the lists. buildBondingTable hands the neighbours to fileNeighbour one by one, and
// sets nConn once the atom's lists are complete. A neighbour that finds no room is missing from
// nConn too, but the run goes on.
constexpr int maxDoubles = 4;
constexpr int maxTriples = 2;
constexpr int maxAromatics = 4;

// room is the only bound on the write, so it must not exceed the list's capacity. A full list is
// left unchanged.
bool append(NeighbourList& list, int atom, int room = NeighbourList::capacity) {
    if (list.count == room) return false;
    list.atoms[list.count++] = atom;
    return true;
}

void fileNeighbour(const FFContext& ctx, int atom, Neighbour neighbour, BondingEntry& entry) {
    const auto warn = [&](const char* text) { mmPrintf("!!Warning, Atom %s %s", ctx.label(atom), text); };
    switch (neighbour.type) {
    case BondType::Ligand:
        // A ligand bond is filed only between a dummy atom and one that is not; any other is
        // dropped without a message.
        if (ctx.isDummy(atom) == ctx.isDummy(neighbour.atom)) break;
        // Either kind of bond may come first in the bond table, so the quadruple case makes the
        // same check from its side. Both bonds are filed despite the warning.
        if (entry.quadruples.count != 0) warn("quad-bond and ligand points\n");
        if (!append(entry.ligands, neighbour.atom)) warn("has too many ligand points\n");
        break;
    case BondType::Bridge:
    case BondType::Single:
        if (append(entry.singles, neighbour.atom)) break;
        warn("has too many sigma bonds");
        mmPutText("           Do you need to use Ligand points and bonds?\n");
        break;
    case BondType::Double:
        if (!append(entry.doubles, neighbour.atom, maxDoubles)) warn("has too many double bonds");
        break;
    case BondType::Triple:
        if (!append(entry.triples, neighbour.atom, maxTriples)) warn("has too many triple bonds");
        break;
    case BondType::Quadruple:
        if (entry.ligands.count != 0) warn("has quad bond & ligand points\n");
        append(entry.quadruples, neighbour.atom);
        break;
    case BondType::Aromatic:
        if (!append(entry.aromatics, neighbour.atom, maxAromatics)) warn("has too many aromatic/delocalized bonds");
        break;
    default: break;
    }
}

}  // namespace

// A hydrogen that bridges two atoms has nConn 2 and does not qualify, while an extra ligand bond
// makes no difference.
bool BondingEntry::isTerminalHydrogen() const { return element == Element::H && nConn == 1; }

int BondingEntry::centralAtom() const {
    // The order decides when several lists are filled: a single bond wins over an aromatic one,
    // and that over a double one.
    for (const NeighbourList* list : {&singles, &aromatics, &doubles}) {
        if (list->count != 0) return list->atoms[0];
    }
    return noAtom;
}

CountedVector<BondingEntry> buildBondingTable(const FFContext& ctx, bool dump) {
    CountedVector<BondingEntry> entries(ctx.nAtoms);
    if (dump) mmPutText("Dumping Bonding Table\n");
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        BondingEntry& entry = entries[atom];
        entry.element = ctx.atomicNumbers[atom];
        if (dump) mmPrintf(" Atom %-5s : ", ctx.label(atom));
        for (const Neighbour neighbour : ctx.bondTable.neighbours(atom)) {
            if (dump) mmPrintf("(%d, %-5s)", neighbour.type, ctx.label(neighbour.atom));
            fileNeighbour(ctx, atom, neighbour, entry);
        }
        entry.nConn = entry.singles.count + entry.doubles.count + entry.triples.count + entry.quadruples.count +
                      entry.aromatics.count;
        if (dump) mmPutText("\n");
    }
    return entries;
}

}  // namespace qlmin
