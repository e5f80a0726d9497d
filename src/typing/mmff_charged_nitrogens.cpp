// Second thoughts about nitrogens and amidinium carbons, once the aromatic rings around them are known.
#include "typing/mmff_group_rules.h"
#include "typing/mmff_steps.h"
#include "typing/mmff_type_props.h"
#include "typing/rule_matching.h"

namespace qlmin {
namespace {

using namespace mmff_rules;

// Compares the whole symbol, so "CB+" does not find a CB. The tests by type elsewhere are coarser,
// since several symbols share one type.
bool anyNamed(const TypingRun& run, const NeighbourList& atoms, std::string_view symbol) {
    return std::ranges::any_of(atoms, [&](int atom) { return run.symbolOf(atom) == symbol; });
}

bool isAromatic(int type) { return mmffTypeProps(type).arom != 0; }

/// The ring has taken the charge, which leaves an amino group on it, or an amide if that carries an acyl group.
void dischargeAminoGroup(const TypingRun& run, BondingEntry& nitrogen) {
    // Assigned rather than offered: NC=N has priority 3 and would lose to an NCN+ given with
    // priority 4.
    nitrogen.rule = &named(nitrogenFixUps, "NC=N");
    for (const int neighbour : nitrogen.singles) {
        if (run.typeOf(neighbour) != CarbonylC) continue;
        // The rows of this table describe the carbon, so the search is made at the neighbour while
        // the result goes to the nitrogen. An NC=O row, with priority 5, then outranks the NC=N
        // just set.
        const TypeRule* row = findBestTypeRule(run.entries, {nitrogenOnUnsaturatedCarbon}, neighbour);
        if (row != nullptr && row->type == AmideN) nitrogen.offer(row);
    }
}

// Handles two drawings of the nitrogen. With three single bonds it loses its charge if it sits on
// a CB+ ring carbon. With a double bond to a carbon and no amidinium carbon beside it, it keeps
// the charge alone, as N+=C.
void fixAmidinium(const TypingRun& run, BondingEntry& nitrogen) {
    if (nitrogen.symbol() != "NCN+") return;
    if (nitrogen.singles.count == 3) {
        if (anyNamed(run, nitrogen.singles, "CB+")) dischargeAminoGroup(run, nitrogen);
    } else if (nitrogen.singles.count == 2 && nitrogen.doubles.count == 1) {
        const bool isShared =
            run.anyOfType(nitrogen.singles, AmidiniumC) || run.anyOfType(nitrogen.doubles, AmidiniumC);
        if (!isShared && run.entries[nitrogen.doubles.atoms[0]].element == C)
            nitrogen.rule = &named(nitrogenFixUps, "N+=C");
    }
}

void fixGuanidinium(const TypingRun& run, BondingEntry& nitrogen) {
    if (nitrogen.symbol() == "NGD+" && nitrogen.singles.count == 3 && !anyNamed(run, nitrogen.singles, "CGD+")) {
        // Offered, not assigned, so a present rule of higher rank stays.
        nitrogen.offer(&named(nitrogenFixUps, "NC=N"));
    }
}

// An oxygen on the nitrogen makes it an N-oxide, whether the bond is drawn double, single or
// aromatic. Aromatic neighbours are examined only when there are three of them.
void fixPyridinium(const TypingRun& run, BondingEntry& nitrogen) {
    if (run.anyOfType(nitrogen.doubles.first(2), TerminalO) || run.anyOfType(nitrogen.singles.first(3), TerminalO) ||
        (nitrogen.aromatics.count == 3 && run.anyOfType(nitrogen.aromatics, TerminalO))) {
        nitrogen.rule = &named(nitrogenFixUps, "NPOX");
    }
}

void fixAmide(const TypingRun& run, BondingEntry& nitrogen) {
    const std::string_view symbol = nitrogen.symbol();
    // Real amides and thioamides, and nitrogens whose symbol begins with NN, keep their type,
    // however aromatic their neighbours are.
    if (nitrogen.singles.count != 3 || symbol.starts_with("NN") || symbol == "NC=O" || symbol == "NC=S") return;
    const auto isAryl = [&](int atom) { return isAromatic(run.typeOf(atom)); };
    const auto isAcyl = [&](int atom) {
        const std::string_view name = run.symbolOf(atom);
        return run.entries[atom].element == C && (name == "C=O" || name == "C=S" || name == "CONN");
    };
    // One acyl neighbour is enough to keep the amide type; an aryl group turns the nitrogen into
    // NC=C only without one.
    if (std::ranges::any_of(nitrogen.singles, isAryl) && std::ranges::none_of(nitrogen.singles, isAcyl)) {
        nitrogen.offer(&named(nitrogenFixUps, "NC=C"));
    }
}

void fixAmine(const TypingRun& run, BondingEntry& nitrogen) {
    const auto isRingNitrogen = [&](int atom) {
        // A neighbour may have no rule at all, so the pointer is tested before its pattern is
        // read.
        const TypeRule* row = run.entries[atom].rule;
        return row != nullptr && row->pattern.element == N && isAromatic(row->type) && row->type != PyrroleN;
    };
    if (nitrogen.singles.count == 3 && std::ranges::any_of(nitrogen.singles, isRingNitrogen)) {
        nitrogen.rule = &named(nitrogenFixUps, "NN=C");
    }
}

void fixNitrogen(const TypingRun& run, BondingEntry& nitrogen) {
    // The type is read once, so a nitrogen gets one fix per pass. An amine that becomes NN=C is an
    // AmideN afterwards, but fixAmide skips it in a second pass because of its NN prefix.
    switch (nitrogen.type()) {
    case AmidiniumN: fixAmidinium(run, nitrogen); break;
    case GuanidiniumN: fixGuanidinium(run, nitrogen); break;
    case PyridiniumN: fixPyridinium(run, nitrogen); break;
    case AmideN: fixAmide(run, nitrogen); break;
    case AmineN: fixAmine(run, nitrogen); break;
    default: break;
    }
}

// An amidinium carbon needs two nitrogens to share the charge. One NCN+ left beside a discharged
// amino group gives a count of 1, and the carbon is dissolved; a guanidinium carbon that keeps two
// of its three stays.
bool hasLostItsNitrogens(const TypingRun& run, const BondingEntry& carbon) {
    const auto sharesCharge = [&](int atom) {
        return run.typeOf(atom) == AmidiniumN || run.typeOf(atom) == GuanidiniumN;
    };
    std::ptrdiff_t count = 0;
    for (const auto neighbours : {carbon.singles.first(3), carbon.doubles.first(1), carbon.aromatics.first(3)}) {
        count += std::ranges::count_if(neighbours, sharesCharge);
    }
    return count < 2;
}

/// Says whether an amidinium carbon was dissolved, which its nitrogens may not have seen yet.
bool fixOnce(TypingRun& run) {
    bool dissolved = false;
    // Entries change in place and in atom order, so a nitrogen that comes before its carbon is
    // judged while that carbon still counts as amidinium.
    for (BondingEntry& entry : run.entries) {
        if (entry.element == N) {
            fixNitrogen(run, entry);
        } else if (entry.element == C && entry.type() == AmidiniumC && hasLostItsNitrogens(run, entry)) {
            entry.rule = &named(nitrogenFixUps, "C=N+");
            dissolved = true;
        }
    }
    return dissolved;
}

}  // namespace

void fixChargedNitrogens(TypingRun& run) {
    // The second round lets such nitrogens react. Nitrogen 3 double-bonded to carbon 5 is passed
    // over at first, then becomes N+=C once carbon 5 is a C=N+. There is no third round.
    if (fixOnce(run)) fixOnce(run);
}

}  // namespace qlmin
