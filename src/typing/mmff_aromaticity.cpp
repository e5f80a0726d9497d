// Decides which rings MMFF94 calls aromatic, and retypes their atoms and the carbons of small rings.
#include <cmath>

#include "support/messages.h"
#include "typing/mmff_group_rules.h"
#include "typing/mmff_rules.h"
#include "typing/mmff_steps.h"
#include "typing/mmff_type_props.h"
#include "typing/ring_census.h"

namespace qlmin {
namespace {

using namespace mmff_rules;

/// A ring may owe its sextet to a fused neighbour that is recognised later, as in acridine.
constexpr int maxPasses = 4;

/// A fully conjugated ring.
struct Candidate {
    // A reference into the ring list of the context, which must not be changed or reallocated
    // while a candidate is in use.
    const Ring& ring;
    // A copy, because describeCandidate and settleLonePair overwrite the carbocation flag and the
    // lone pair position with their own verdicts.
    RingCensus census;
    int anionCharge = 0;  ///< 0 or negative
    // Set for a five-membered ring with negative charge and at least one nitrogen counted in nn2;
    // it selects the rows made by anionRing.
    bool isN5Anion = false;
    bool isPyrroleLike = false;
};

// Antiaromatic does not exclude a ring: isAromatic may still accept it on other grounds, and the
// listing then calls it antiaromatic although its atoms are retyped.
enum class ElectronCount { Neither, Aromatic, Antiaromatic };

/// What a pass has done; a row that is given again retypes an atom without changing it.
struct Progress {
    // Set when an aromatic row is taken by an atom. Changes to small rings do not set it, so by
    // themselves they cause no further pass.
    bool retyped = false;
    // Set when the rule pointer of an atom differs afterwards, in aromatic and small rings alike.
    bool changed = false;
};

// Catches rings that countElectrons would accept by adding lone pairs. A five-membered ring with 2
// pi electrons and two lone pairs would reach 2 + 4 = 6, and a six-membered one with 4 and two
// pairs would reach 6 with the first pair. Rings of other sizes pass.
bool isConjugationBroken(const Ring& ring, const RingCensus& census) {
    if (ring.size == 5) return census.nPiEs < 3;
    return ring.size == 6 && (census.usedN3 || (census.nPiEs < 5 && (census.nc3 == 4 || census.nLps == 2)));
}

Candidate describeCandidate(const Ring& ring, const RingCensus& census) {
    constexpr double lowestCharge = -100;  // the charges of a parameter file can be anything
    const bool isFive = ring.size == 5;
    Candidate candidate{ring, census};
    // Rounds to the nearest whole charge and drops positive ones: -0.6 gives -1, -0.5 gives 0, and
    // 1 gives 0. The clamp comes before the cast because converting a double that does not fit an
    // int is undefined, and it also bounds the loop in countElectrons.
    candidate.anionCharge = static_cast<int>(std::clamp(std::floor(census.fcharg + 0.5), lowestCharge, 0.0));
    // For rings of other sizes the flag is cleared, whatever the census says.
    candidate.census.carbocation =
        isFive && (census.carbocation || (census.nc3 == 3 && census.nn3 == 2 && census.nAmidiniumCarbons == 1));
    candidate.isN5Anion = isFive && candidate.anionCharge < 0 && census.nn2 >= 1;
    candidate.isPyrroleLike = isFive && census.nc3 == 4 && census.nn3 == 1;
    return candidate;
}

/// Hückel's 4k + 2, with as many of the lone pairs as it takes.
ElectronCount countElectrons(const Candidate& candidate) {
    const RingCensus& census = candidate.census;
    const bool isCation = census.fcharg > 0 || census.carbocation;
    // The limit is the largest number of electrons the ring could muster. Subtracting the anion
    // charge adds to it, so 5 pi electrons and a charge of -1 still allow a sextet.
    for (int hueckel = 6; hueckel <= census.nPiEs + 2 * census.nLps - candidate.anionCharge; hueckel += 4) {
        for (int nPairs = 0; nPairs <= census.nLps; ++nPairs) {
            const int excess = census.nPiEs + 2 * nPairs - hueckel;
            // Tested before the antiaromatic case, so an excess of 2 counts as aromatic when nn2
            // is 2. With 4 pi electrons and one lone pair the excess is -2 without the pair and 0
            // with it, which is aromatic.
            if (excess == 0 || excess == candidate.anionCharge || excess == census.nn2 || (excess == 1 && isCation)) {
                return ElectronCount::Aromatic;
            }
            // Ends the search at once: 8 pi electrons, no lone pair and nn2 of 0 give an excess of
            // 2 over the sextet, and larger counts are not tried.
            if (excess == 2) return ElectronCount::Antiaromatic;
        }
    }
    return ElectronCount::Neither;
}

// An eight-membered ring cannot pass on its electron count, but it can through delocA, which must
// cover the whole ring. The other two grounds apply to five-membered rings.
bool isAromatic(const Candidate& candidate, ElectronCount count) {
    const int size = candidate.ring.size;
    return (count == ElectronCount::Aromatic && size != 8) || candidate.census.carbocation || candidate.isPyrroleLike ||
           (candidate.census.delocA == size && size > 4);
}

void reportAromaticRing(const FFContext& ctx, const Ring& ring, int number, ElectronCount count) {
    mmPrintf("    Ring %2d is %s: (", number, count == ElectronCount::Antiaromatic ? "antiaromatic" : "aromatic");
    for (const int atom : ring.members()) mmPrintf(" %4s ", ctx.label(atom));
    mmPutText(")\n");
}

// Fixes the position from which places are counted, and may turn the ring into a cation. It has to
// run before the atoms are typed, since placeInFiveRing and ringMeets read both results.
void settleLonePair(const TypingRun& run, const Ring& ring, RingCensus& census) {
    if (!census.lastN3Position) return;
    if (!census.lonePairPosition) {
        // With several such nitrogens the donor is left open, and the atoms are then looked up as
        // NoDonor.
        if (census.nn3 == 1) census.lonePairPosition = census.lastN3Position;
        return;
    }
    const BondingEntry& donor = run.entries[ring.atoms[*census.lonePairPosition]];
    // A donor that is not nitrogen keeps its role, even if the ring also has a candidate nitrogen.
    if (donor.element != N) return;
    // Two nitrogens share the charge here, so the ring becomes a cation and the donor found by the
    // census stays the origin for Alpha and Beta.
    if (donor.nConn == 3 && census.nn3 == 2) {
        census.carbocation = true;
    } else {
        census.lonePairPosition = census.lastN3Position;
    }
}

// Counts the shorter way round from the donor. With the donor at 4, position 0 is 4 steps away one
// way and 5 - 4 = 1 the other, hence Alpha. The addition relies on Donor, Alpha and Beta being
// consecutive values. The result has a meaning for five-membered rings only.
int placeInFiveRing(const Candidate& candidate, int position, int element) {
    const std::optional<int> donor = candidate.census.lonePairPosition;
    if (!donor) return candidate.isPyrroleLike && element == N ? RingPlace::Donor : RingPlace::NoDonor;
    const int steps = std::abs(position - *donor);
    return RingPlace::Donor + std::min(steps, candidate.ring.size - steps);
}

// A star accepts whatever follows: "N+=*" fits N+=C but not N=+N. Without a star all five
// characters must agree, padding included, so "CB" does not fit CB+.
bool symbolFits(const AromaticRule::Symbol& pattern, const TypeName& symbol) {
    constexpr int significantLength = 5;
    for (int i = 0; i < significantLength && pattern[i] != '*'; ++i) {
        if (pattern[i] != symbol[i]) return false;
    }
    return true;
}

// The charge flags must be equal, not merely present, so a neutral row does not fit a charged
// ring.
bool ringMeets(const Candidate& candidate, const AromaticRule& row) {
    const RingCensus& census = candidate.census;
    return row.imCat == static_cast<int>(census.carbocation) && row.n5Anion == static_cast<int>(candidate.isN5Anion) &&
           (row.extra == RingDemand::None || (row.extra == RingDemand::FiveCarbons && census.nc3 == 5) ||
            (row.extra == RingDemand::OneLigandPoint && census.ligandRun == candidate.ring.size));
}

class RingTyper {
public:
    // Rules from a file count up to the first row without a positive ring size. The span does not
    // own them, and atoms will point at their new rules, so the caller must keep them alive as
    // long as the entries are used.
    RingTyper(TypingRun& run, std::span<const AromaticRule> fileRules)
        : run_(run),
          fileRules_(fileRules.begin(), std::ranges::find_if(fileRules, endsTable)),
          reports_(run.prints(TypingReport::Listings)) {}

    /// Says whether another pass could do, or report, anything new.
    bool passOverRings() {
        progress_ = {};
        int number = 0;
        // Rings are handled in list order on shared entries, so a ring already sees the types that
        // earlier rings gave in the same pass.
        for (const Ring& ring : run_.ctx.typing.rings) examine(ring, ++number);
        // With listings on, rows that are merely given again also ask for another pass, so that it
        // gets printed; maxPasses then ends the loop.
        return progress_.retyped && (progress_.changed || reports_);
    }

private:
    static bool endsTable(const AromaticRule& row) { return row.ringSize <= 0; }

    void examine(const Ring& ring, int number) {
        // Taken anew in each pass, because it depends on types that earlier rings or passes may
        // have changed.
        const RingCensus census = takeCensus(run_, ring);
        if (reports_) printCensus(run_.ctx, ring, number, census);
        const bool isBridged = ring.size == 3 && census.nStarred == ring.size;
        if (isBridged) {
            for (int position = 0; position < ring.size; ++position) markBond(ring, position, BondType::Bridge);
        }
        // Rings that are not conjugated all the way round end here, with at most a small-ring
        // type.
        if (isBridged || census.contin != ring.size || isConjugationBroken(ring, census)) {
            typeSmallRing(ring);
            return;
        }
        Candidate candidate = describeCandidate(ring, census);
        const ElectronCount count = countElectrons(candidate);
        // A conjugated ring that is rejected here keeps its types and does not go through
        // typeSmallRing.
        if (!isAromatic(candidate, count)) return;
        if (reports_) reportAromaticRing(run_.ctx, ring, number, count);
        settleLonePair(run_, ring, candidate.census);
        typeAromaticRing(candidate);
    }

    /// The bond from this position to the next.
    void markBond(const Ring& ring, int position, int bondType) {
        // The modulo closes the ring: in a five-membered ring, position 4 is bonded to position 0.
        run_.ctx.bondTable.amendBond(ring.atoms[position], ring.atoms[(position + 1) % ring.size], bondType);
    }

    // Compares pointers as well as returning the verdict, because an entry may take the row it
    // already has, which is no reason for another pass.
    bool offer(BondingEntry& entry, const TypeRule& row) {
        const TypeRule* before = entry.rule;
        const bool taken = entry.offer(&row);
        progress_.changed |= entry.rule != before;
        return taken;
    }

    void typeSmallRing(const Ring& ring) {
        for (const int atom : ring.members()) {
            BondingEntry& entry = run_.entries[atom];
            const int type = entry.type();
            // Cyclobutyl carbons are included so that a carbon in both a four- and a
            // three-membered ring ends as CR3R, whichever ring comes first; its priority of 2
            // beats the 1 of CR4R.
            if (ring.size == 3 && (type == AlkylC || type == CyclobutylC)) {
                offer(entry, named(cRings, "CR3R"));
            } else if (ring.size == 4 && type == AlkylC) {
                offer(entry, named(cRings, "CR4R"));
            } else if (ring.size == 4 && (type == VinylC || type == CarbonylC) && isOlefinic(entry)) {
                // Assigned outright, whatever the rank of the present rule. The new type is
                // neither VinylC nor CarbonylC, so later passes do not come here again for this
                // atom.
                entry.rule = &named(cRings, "CE4R");
                progress_.changed = true;
            }
        }
    }

    bool isOlefinic(const BondingEntry& entry) const {
        // The count is tested first, since atoms[0] means nothing without a double bond. A
        // carbonyl carbon bound to oxygen fails the element test.
        return entry.doubles.count != 0 && run_.entries[entry.doubles.atoms[0]].element == C;
    }

    void typeAromaticRing(const Candidate& candidate) {
        const Ring& ring = candidate.ring;
        std::array<bool, maxRingSize> isAromaticAtom{};
        for (int position = 0; position < ring.size; ++position) {
            isAromaticAtom[position] = typeAromaticAtom(candidate, position);
        }
        // Needs a loop of its own, since a bond is marked if either end is aromatic and the last
        // bond leads back to the first atom.
        for (int position = 0; position < ring.size; ++position) {
            if (isAromaticAtom[position] || isAromaticAtom[(position + 1) % ring.size]) {
                markBond(ring, position, BondType::Aromatic);
            }
        }
    }

    /// Says whether there is an aromatic type for the atom, even one that its present rule outranks.
    bool typeAromaticAtom(const Candidate& candidate, int position) {
        const int atom = candidate.ring.atoms[position];
        BondingEntry& entry = run_.entries[atom];
        const TypeRule* before = entry.rule;
        if (before == nullptr) return false;
        // Such a nitrogen counts as aromatic without a new search, so its bonds are marked and its
        // type stays.
        if (before->type == Alpha5N || before->type == Beta5N) return true;
        const AromaticRule* row = findAromaticRule(candidate, position, *before);
        if (row == nullptr) return false;
        // A refused row still answers true, because the bonds of the atom are to be marked as
        // aromatic either way.
        if (!offer(entry, row->newRule)) return true;
        progress_.retyped = true;
        if (reports_) {
            mmPrintf(" aromatic atom %4s from %4s to %4s\n", run_.ctx.label(atom), before->name.data(),
                     entry.rule->name.data());
        }
        return true;
    }

    const AromaticRule* findAromaticRule(const Candidate& candidate, int position, const TypeRule& present) const {
        const MmffTypeProps& props = mmffTypeProps(present.type);
        const int size = candidate.ring.size;
        const int place = placeInFiveRing(candidate, position, props.aspec);
        const auto fits = [&](const AromaticRule& row) {
            // Equal crd keeps a nitrogen with two neighbours from receiving a type meant for
            // three, although "N*" fits the symbols of both.
            return row.ringSize == size && row.element == props.aspec &&
                   (size != 5 || row.l5 == RingPlace::Any || row.l5 == place) && ringMeets(candidate, row) &&
                   symbolFits(row.oldSymbol, present.name) && mmffTypeProps(row.newRule.type).crd == props.crd;
        };
        // The file's rows come first, and a fit among them hides the built-in table, whatever the
        // priorities. Within each table the last fit wins.
        for (const auto rows : {fileRules_, aromaticRules}) {
            const auto last = std::find_if(rows.rbegin(), rows.rend(), fits);
            if (last != rows.rend()) return &*last;
        }
        return nullptr;
    }

    TypingRun& run_;
    std::span<const AromaticRule> fileRules_;
    bool reports_;
    Progress progress_;
};

}  // namespace

void typeRings(TypingRun& run, std::span<const AromaticRule> fileRules) {
    RingTyper typer(run, fileRules);
    // Stops early once a pass has nothing new to give; the bound covers rules that keep displacing
    // each other.
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (!typer.passOverRings()) break;
    }
}

}  // namespace qlmin
