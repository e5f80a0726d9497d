// The MMFF94 types that depend on an atom's second neighbours, which a rule's pattern cannot see.
#include "typing/mmff_group_rules.h"
#include "typing/mmff_steps.h"
#include "typing/rule_matching.h"

namespace qlmin {
namespace {

using namespace mmff_rules;

/// Offers the atom the row that fits its neighbour, if it has that neighbour.
void offerByNeighbour(TypingRun& run, BondingEntry& atom, Rules rules, int neighbour) {
    // The pattern is matched against the neighbour, and the row found is offered to the atom.
    // Callers pass noAtom when their search fails, and that must not be used as an index.
    if (neighbour != noAtom) atom.offer(findBestTypeRule(run.entries, {rules}, neighbour));
}

template <class... Prefixes>
bool startsWithAny(std::string_view symbol, Prefixes... prefixes) {
    return (symbol.starts_with(prefixes) || ...);
}

// The symbol left by the earlier rules picks the table; the central atom then picks the row in it.
// No prefix here begins another, so the order of the tests is free.
Rules terminalOxygenRules(std::string_view symbol) {
    if (startsWithAny(symbol, "ON", "O2N", "O3N")) return oxygenOnNitrogen;
    if (startsWithAny(symbol, "O-S", "O=S")) return oxygenOnSulfur;
    if (startsWithAny(symbol, "OP", "O=P")) return oxygenOnPhosphorus;
    if (startsWithAny(symbol, "OCl")) return oxygenOnChlorine;
    return {};
}

void typeOxygen(TypingRun& run, BondingEntry& oxygen) {
    if (oxygen.type() != TerminalO && oxygen.type() != CarbonylO) return;
    offerByNeighbour(run, oxygen, terminalOxygenRules(oxygen.symbol()), oxygen.centralAtom());
}

void typeCarboxylate(TypingRun& run, int carbon) {
    for (const Neighbour neighbour : run.ctx.bondTable.neighbours(carbon)) {
        BondingEntry& oxygen = run.entries[neighbour.atom];
        // Neighbours of either symbol get the same row, so both oxygens end up alike whichever was
        // drawn with the double bond.
        if (startsWithAny(oxygen.symbol(), "OM2", "O=C")) oxygen.rule = &named(mmffTargetRules, "O2CM");
    }
}

/// The nitrogens around a three-connected carbon that share a positive charge; none if there is no such charge.
NeighbourList chargedNitrogens(const TypingRun& run, const BondingEntry& carbon) {
    // The charge counts as present only if an aromatic neighbour or the doubly bonded one has a
    // cationic nitrogen type; singly bonded neighbours alone do not prove it.
    if (!run.anyOfType(carbon.aromatics, IminiumN, AmidiniumN, GuanidiniumN) &&
        !run.anyOfType(carbon.doubles.first(1), IminiumN, AmidiniumN, GuanidiniumN)) {
        return {};
    }
    NeighbourList nitrogens;
    for (const auto neighbours : {carbon.singles.first(3), carbon.aromatics.first(3), carbon.doubles.first(1)}) {
        for (const int atom : neighbours) {
            const BondingEntry& entry = run.entries[atom];
            if (entry.rule == nullptr) continue;
            // One terminal oxygen on the carbon empties the whole result, even when nitrogens have
            // already been collected.
            if (entry.element == O && entry.nConn == 1) return {};
            // An N-oxide nitrogen also has three neighbours, but its positive charge is balanced
            // by its own oxygen, so it takes no share.
            const bool isOxide = entry.type() == ImineOxideN || entry.type() == AzoleOxideN;
            if (entry.element == N && entry.nConn == 3 && !isOxide) nitrogens.atoms[nitrogens.count++] = atom;
        }
    }
    return nitrogens;
}

// A carbon with a double bond to an iminium nitrogen and single bonds to two more three-connected
// nitrogens counts 3 and becomes CGD+; with only one such single bond it counts 2 and becomes
// CNN+. The nitrogens counted all get the same row, whichever was drawn with the charge. Counts of
// 0 and 1 change nothing.
void typeAmidinium(TypingRun& run, BondingEntry& carbon) {
    const NeighbourList nitrogens = chargedNitrogens(run, carbon);
    if (nitrogens.count == 2) {
        carbon.rule = &named(mmffTargetRules, "CNN+");
        for (const int atom : nitrogens) run.entries[atom].rule = &named(mmffTargetRules, "NCN+");
    } else if (nitrogens.count == 3) {
        carbon.rule = &named(mmffTargetRules, "CGD+");
        for (const int atom : nitrogens) run.entries[atom].rule = &named(mmffTargetRules, "NGD+");
    }
}

void typeCarbon(TypingRun& run, int atom) {
    BondingEntry& carbon = run.entries[atom];
    if (carbon.symbol().starts_with("CO2M")) {
        typeCarboxylate(run, atom);
    } else if (carbon.nConn == 3) {
        typeAmidinium(run, carbon);
    }
}

void typePhosphoramide(TypingRun& run, BondingEntry& nitrogen) {
    if (nitrogen.type() != AmineN) return;
    for (const int neighbour : nitrogen.singles) {
        if (run.typeOf(neighbour) == TetrahedralP) offerByNeighbour(run, nitrogen, nitrogenOnPhosphorus, neighbour);
    }
}

void typeAmideOrEnamine(TypingRun& run, BondingEntry& nitrogen) {
    if (nitrogen.type() != AmideN && nitrogen.type() != EnamineN) return;
    for (const int neighbour : nitrogen.singles) {
        if (run.typeOf(neighbour) != VinylC && run.typeOf(neighbour) != CarbonylC) continue;
        const TypeRule* row = findBestTypeRule(run.entries, {nitrogenOnUnsaturatedCarbon}, neighbour);
        // Read anew for each neighbour, because the last offer may have changed the symbol. A
        // nitrogen between a carbonyl and a vinyl carbon stays an amide: once its symbol is NC=O
        // or NC=S, an EnamineN row is not offered.
        const bool isAmide = nitrogen.symbol() == "NC=O" || nitrogen.symbol() == "NC=S";
        if (row != nullptr && !(isAmide && row->type == EnamineN)) nitrogen.offer(row);
    }
}

void typeTriazene(const TypingRun& run, BondingEntry& nitrogen) {
    if (nitrogen.type() != AmineN && nitrogen.type() != AmideN && nitrogen.type() != EnamineN) return;
    const auto isAzo = [&](int atom) {
        const BondingEntry& entry = run.entries[atom];
        return entry.type() == ImineN && entry.doubles.count != 0 && run.entries[entry.doubles.atoms[0]].element == N;
    };
    if (std::ranges::any_of(nitrogen.singles, isAzo)) nitrogen.offer(&named(mmffTargetRules, "NN=N"));
}

/// For a nitrogen with two neighbours.
void typeSulfurImide(const TypingRun& run, BondingEntry& nitrogen) {
    const auto isSulfoximine = [&](int atom) { return run.typeOf(atom) == SulfoneS && run.symbolOf(atom) == "SNO"; };
    // Tested first, so a nitrogen between a sulfone and a sulfoxide sulfur gets NSSO even if the
    // sulfone sulfur also has the symbol SNO.
    if (nitrogen.type() == ImineN && run.anyOfType(nitrogen.singles, SulfoneS) &&
        run.anyOfType(nitrogen.doubles, SulfoxideS)) {
        nitrogen.rule = &named(nitrogenFixUps, "NSSO");
    } else if (std::ranges::any_of(nitrogen.singles, isSulfoximine) ||
               std::ranges::any_of(nitrogen.doubles, isSulfoximine)) {
        nitrogen.rule = &named(nitrogenFixUps, "NSO");
    }
}

/// A carbocation that is drawn with three single bonds has no rule yet.
int amidiniumCarbonOf(const TypingRun& run, const BondingEntry& nitrogen) {
    for (const auto neighbours : {nitrogen.doubles.first(1), nitrogen.singles.first(3), nitrogen.aromatics.first(2)}) {
        const int carbon = run.firstOfType(neighbours, AmidiniumC, ImidazoliumC);
        if (carbon != noAtom) return carbon;
    }
    // Last resort for a nitrogen with three single bonds: its first neighbour that still has no
    // type. Otherwise noAtom goes back and offerByNeighbour does nothing.
    return nitrogen.singles.count == 3 ? run.firstOfType(nitrogen.singles, noType) : noAtom;
}

void typeNitrogen(TypingRun& run, BondingEntry& nitrogen) {
    if (nitrogen.singles.count == 3) {
        typePhosphoramide(run, nitrogen);
        typeAmideOrEnamine(run, nitrogen);
        typeTriazene(run, nitrogen);
    }
    if (nitrogen.symbol() == "NC%C") {
        offerByNeighbour(run, nitrogen, nitrogenOnCyanoCarbon, run.firstOfType(nitrogen.singles, AcetylenicC));
        return;
    }
    switch (nitrogen.type()) {
    case ImineN:
    case AnionicN: typeSulfurImide(run, nitrogen); break;
    case IminiumN:
    case AmidiniumN:
    case AmideN:
    case EnamineN:
    case PyrroleN: offerByNeighbour(run, nitrogen, nitrogenOnAmidiniumCarbon, amidiniumCarbonOf(run, nitrogen)); break;
    default: break;
    }
}

}  // namespace

void typeSpecialGroups(TypingRun& run) {
    // Rules change in place while the atoms are visited in index order. An atom therefore sees the
    // refined rule of a lower-numbered neighbour, but the earlier rule of a higher-numbered one
    // unless a carbon has already rewritten it.
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        BondingEntry& entry = run.entries[atom];
        if (entry.rule == nullptr) continue;
        switch (entry.element) {
        case O: typeOxygen(run, entry); break;
        case C: typeCarbon(run, atom); break;
        case N: typeNitrogen(run, entry); break;
        default: break;
        }
    }
}

}  // namespace qlmin
