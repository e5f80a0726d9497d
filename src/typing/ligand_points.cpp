// Lists the dummy atoms that stand for a group bound to a metal as a whole, such as a cyclopentadienyl ring.
#include "support/elements.h"
#include "support/messages.h"
#include "typing/mmff_steps.h"

namespace qlmin {
namespace {

// Turns each singly bonded dummy atom into a ligand point with its member atoms, then bonds the
// atoms it is singly bonded to directly to those members. The members come from the bond table,
// the metals from the typing entries, so both must be filled beforehand. The first failure to add
// a bond ends the listing.
LigandPoint collectMembers(const FFContext& ctx, int atom) {
    LigandPoint point{atom};
    for (const Neighbour neighbour : ctx.bondTable.neighbours(atom)) {
        if (point.nMembers == std::ssize(point.memberAtoms)) {
            mmPrintf("WARNING: too many bonds to ligand point %s\n", ctx.label(atom));
        } else if (neighbour.type == BondType::Ligand) {
            point.memberAtoms[point.nMembers++] = neighbour.atom;
        }
    }
    return point;
}

State addEtaBonds(BondTable bonds, const NeighbourList& metals, const LigandPoint& point) {
    for (const int metal : metals) {
        for (const int member : point.members()) {
            if (member == metal) continue;
            // The bond carries the negated size of the group: five members give -5 for each
            // metal-member pair.
            const State state = bonds.amendBond(metal, member, -point.nMembers);
            if (!failed(state)) continue;
            mmPutText("Error adding ligand/eta bonds (ran out of space?)\n");
            return state;
        }
    }
    return State::Success;
}

}  // namespace

State listLigandPoints(TypingRun& run) {
    FFContext& ctx = run.ctx;
    CountedVector<LigandPoint>& points = ctx.terms.ligandPoints;
    points.clear();
    State state =
        guardAllocation("Unable to allocate memory for eta/ligand list\n", [&] { points.reserve(ctx.nDummyAtoms); });
    // A failed reservation also ends here, before any atom is looked at.
    for (int atom = 0; atom < ctx.nAtoms && !failed(state); ++atom) {
        const BondingEntry& entry = run.entries[atom];
        if (entry.element != Element::Dummy) continue;
        // Without a single bond there is no metal to connect, so the atom gets a warning but no
        // record, and the state stays as it was.
        if (entry.singles.count == 0) {
            mmPrintf("WARNING: ligand point %s not (singly) bonded to anything\n", ctx.label(atom));
            continue;
        }
        points.push_back(collectMembers(ctx, atom));
        // The point is already in the list, so it stays there even when adding its bonds fails.
        state = addEtaBonds(ctx.bondTable, entry.singles, points.back());
    }
    return state;
}

}  // namespace qlmin
