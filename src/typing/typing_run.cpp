// The steps that the MMFF94, SYBYL and CHARMM typers share.
#include "typing/typing_run.h"

#include "support/elements.h"
#include "support/messages.h"
#include "typing/rule_matching.h"

namespace qlmin {
namespace {

// Carries out the steps that turn a bond table into atom types. The shared state is the run's
// entries: rule steps store pointers to table rows there, later matches read neighbours' types
// through them, and storeTypes finally copies the results to the context. The rule tables must
// therefore outlive their use by the run. describeAtoms replaces all entries, so it and
// closeBridges belong before any step that assigns rules.
bool isBridge(const BondingEntry& atom) {
    if (atom.singles.count != 2) return false;
    switch (atom.element) {
    // Two single bonds and one triple bond account for all three connections, as in a carbonyl
    // drawn with a triple bond between two metals.
    case Element::C: return atom.nConn == 3 && atom.triples.count == 1;
    case Element::H:
    case Element::F:
    case Element::Cl:
    case Element::Br:
    case Element::I: return atom.nConn == 2;
    default: return false;
    }
}

template <class Filter>
void applyPass(TypingRun& run, const RuleTable& table, int pass, Filter visits) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        BondingEntry& entry = run.entries[atom];
        const Rules group = table.group(pass, entry.element);
        if (group.empty() || !visits(entry.element)) continue;
        // A match overwrites the rule of an earlier pass, and no match keeps it. The new type
        // counts at once, so atoms later in the loop already see it.
        if (const TypeRule* row = findBestTypeRule(run.entries, {group}, atom)) entry.rule = row;
    }
}

void listRings(const FFContext& ctx) {
    int number = 0;
    for (const Ring& ring : ctx.typing.rings) {
        mmPrintf("Ring %3d :", ++number);
        for (const int atom : ring.members()) mmPrintf(" %4s", ctx.label(atom));
        mmPutText("\n");
    }
}

}  // namespace

void describeAtoms(TypingRun& run) { run.entries = buildBondingTable(run.ctx, run.prints(TypingReport::Dumps)); }

void closeBridges(TypingRun& run) {
    BondTable& bonds = run.ctx.bondTable;
    bool added = false;
    for (const BondingEntry& entry : run.entries) {
        const auto& ends = entry.singles.atoms;
        // The bond check keeps a pair from being joined twice. If two hydrogens bridge atoms 4 and
        // 7, the first adds the bond 4-7 and the second finds it there.
        if (!isBridge(entry) || bonds.getBondType(ends[0], ends[1]) != 0) continue;
        bonds.amendBond(ends[0], ends[1], BondType::Single);
        added = true;
    }
    // The entries are rebuilt after the loop, not inside it, because the loop still iterates over
    // them and holds references into them.
    if (added) describeAtoms(run);
}

void applyRulePasses(TypingRun& run, const RuleTable& table) {
    const auto all = [](int /*element*/) { return true; };
    applyPass(run, table, 0, all);
    // The carbon rows ask for types that this same pass gives to heteroatoms, wherever those stand in the molecule.
    applyPass(run, table, 1, [](int element) { return element != Element::C; });
    applyPass(run, table, 1, [](int element) { return element == Element::C; });
    applyPass(run, table, 2, all);
}

void applyExtraRules(TypingRun& run, const RuleChain& rules, bool (*eligible)(const BondingEntry&)) {
    bool changed = true;
    // The second round is skipped if the first changed nothing.
    for (int round = 0; round < 2 && changed; ++round) {
        changed = false;
        for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
            BondingEntry& entry = run.entries[atom];
            if (eligible != nullptr && !eligible(entry)) continue;
            // The compound assignment evaluates its right side even when changed is already true,
            // so no eligible atom misses its offer. A short-circuiting "or" would stop offering
            // after the first change.
            changed |= entry.offer(findBestTypeRule(run.entries, rules, atom));
        }
    }
}

State perceiveRings(TypingRun& run) {
    FFContext& ctx = run.ctx;
    State state = findRings(ctx.nAtoms, ctx.bondTable, ctx.typing.rings, run.fragments);
    // Listings start at a higher print level than the summary, so the orders exist whenever
    // listFragments below needs them.
    if (!failed(state) && run.prints(TypingReport::Summary)) {
        state = guardAllocation("Unable to allocate memory to store fragments\n",
                                [&] { run.fragmentOrders = orderFragments(ctx, run.fragments); });
    }
    if (failed(state)) {
        mmPutText("Warning: error in finding rings.  Aborting!\n");
        return state;
    }
    if (run.prints(TypingReport::Summary)) {
        mmPrintf("\nFound %d rings and %d fragments.\n", static_cast<int>(ctx.typing.rings.size()),
                 run.fragments.count);
    }
    if (run.prints(TypingReport::Listings)) {
        listFragments(ctx, run.fragmentOrders);
        listRings(ctx);
    }
    fillRingMembership(ctx.nAtoms, ctx.typing);
    return State::Success;
}

void typeHydrogens(TypingRun& run, const RuleChain& rules) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        BondingEntry& entry = run.entries[atom];
        // Hydrogens without exactly one single bond, such as bridging ones, keep the rule they
        // have.
        if (entry.element != Element::H || entry.singles.count != 1) continue;
        // The pattern is matched against the atom that carries the hydrogen, not the hydrogen
        // itself. A row may ask for that atom's current type, so the other atoms should have their
        // rules by now.
        entry.rule = findLastTypeRule(run.entries, rules, entry.singles.atoms[0]);
        if (entry.rule != nullptr) continue;
        if (run.prints(TypingReport::Summary)) {
            mmPrintf("Couldn't type hydrogen atom %s (%d).  Defaulting to H_.\n", run.ctx.label(atom), atom + 1);
        }
        entry.rule = &rules.builtIn.front();
    }
}

void storeTypes(const TypingRun& run) {
    AtomTyping& typing = run.ctx.typing;
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        const TypeRule* rule = run.entries[atom].rule;
        // An atom without a rule gets type 0 and an empty name, which overwrite what was stored
        // there.
        typing.atomTypes[atom] = rule != nullptr ? rule->type : 0;
        typing.typeNames[atom] = rule != nullptr ? rule->name : TypeName{};
    }
}

BondVectors bondsToRealAtoms(const TypingRun& run, int atom) {
    BondVectors bonds;
    for (const Neighbour neighbour : run.ctx.bondTable.neighbours(atom)) {
        // This indexes the coordinates, so it must not be called in a CHARMM run, where they are
        // empty.
        if (!run.ctx.isDummy(neighbour.atom)) bonds.add(run.xyz[neighbour.atom] - run.xyz[atom]);
    }
    return bonds;
}

void reportUnknownType(const FFContext& ctx, int atom) {
    mmPrintf("  Unknown atom type %s (%d).  Using X-type\n", ctx.label(atom), atom + 1);
}

void reportUnknownAtom(int atom) { mmPrintf("  Unknown atom #%d.  Creating x-type\n", atom + 1); }

}  // namespace qlmin
