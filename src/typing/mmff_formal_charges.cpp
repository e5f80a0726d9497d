// The formal charges from which MMFF94's partial charges start, shared out over equivalent atoms.
#include <numeric>

#include "support/elements.h"
#include "support/messages.h"
#include "support/text.h"
#include "typing/mmff_steps.h"
#include "typing/mmff_type_props.h"
#include "typing/mmff_types.h"

namespace qlmin {
namespace {

using enum MmffType::Number;

constexpr double third = 1.0 / 3;

/// A type symbol, in which case does not matter.
struct Symbol {
    // A view into the symbol of the entry's rule, to be used only while that rule stays in place.
    std::string_view text;

    // Unlike startsWith, this needs the whole symbol: "OP" is matched here, but not a longer one
    // that begins with it.
    bool is(std::string_view other) const { return strCaseCmp(text, other) == 0; }
    template <class... Prefixes>
    bool startsWith(Prefixes... prefixes) const {
        return (startsWithNoCase(text, prefixes) || ...);
    }
};

/// The bonds of the phosphorus or sulfur on which a terminal atom hangs.
struct AcidCentre {
    int nNeighbours = 0;
    int nTerminal = 0;      ///< terminal oxygens and sulfurs
    double otherBonds = 0;  ///< the sum of the remaining bond orders

    /// With a double bond to every terminal atom, the bonds beyond the centre's valence are the group's charge.
    double share(int valence) const { return nTerminal == 0 ? 0 : (valence - otherBonds - 2 * nTerminal) / nTerminal; }
};

// Collects what share needs from the bonds of the neighbouring atom. The element is the caller's
// assumption and is not checked; it merely switches on the sulfoximine case.
AcidCentre surveyCentre(const TypingRun& run, int terminalAtom, int element) {
    AcidCentre centre;
    const int atom = run.entries[terminalAtom].centralAtom();
    // Without a central atom the counts stay zero, and share then returns 0 instead of dividing by
    // zero.
    if (atom == noAtom) return centre;
    for (const Neighbour neighbour : run.ctx.bondTable.neighbours(atom)) {
        const int type = run.typeOf(neighbour.atom);
        ++centre.nNeighbours;
        if (type == TerminalO || type == TerminalS) {
            // The drawn bond order of terminal atoms is left out on purpose, since share takes
            // them all as double. The charge therefore does not depend on which oxygen was drawn
            // with the double bond.
            ++centre.nTerminal;
        } else if (element == Element::S && type == SulfoximineN) {
            // Counted as double however it was drawn.
            centre.otherBonds += 2;
        } else {
            // Bond types from Aromatic upwards are codes rather than orders, and count as one.
            centre.otherBonds += neighbour.type >= BondType::Aromatic ? 1 : neighbour.type;
        }
    }
    return centre;
}

constexpr int phosphorusValence = 5;

/// A phosphoryl or thiophosphoryl group by itself is neutral.
double shareOnPhosphorus(const AcidCentre& phosphorus) {
    // Two terminal atoms and two other single bonds give (5 - 2 - 4) / 2 = -0.5 each; three and
    // one give (5 - 1 - 6) / 3 = -2/3 each.
    return phosphorus.nTerminal > 1 ? phosphorus.share(phosphorusValence) : 0;
}

double shareOnSulfur(const AcidCentre& sulfur) {
    // Each terminal atom counts as one here. A sulfinate has one other bond and two oxygens, 1 + 2
    // = 3, so valence 4 applies and each oxygen gets (4 - 1 - 4) / 2 = -0.5. A sulfonate has four
    // neighbours, so valence 6 gives (6 - 1 - 6) / 3 = -1/3.
    const bool hasLonePair = sulfur.nNeighbours == 3 && sulfur.otherBonds + sulfur.nTerminal < 4;
    return sulfur.share(hasLonePair ? 4 : 6);
}

bool isInNitrate(const TypingRun& run, int oxygen) {
    const int centre = run.entries[oxygen].centralAtom();
    if (centre == noAtom || run.typeOf(centre) != NitroN) return false;
    int nOxygens = 0;
    for (const Neighbour neighbour : run.ctx.bondTable.neighbours(centre)) {
        if (run.typeOf(neighbour.atom) == TerminalO) ++nOxygens;
    }
    // Nitro groups have the same central type and are told apart by their two oxygens.
    return nOxygens == 3;
}

// Adds raw bond types, which are orders only below Aromatic; its one use is to recognise an atom
// with a single bond.
double bondOrderSum(BondTable bonds, int atom) {
    double sum = 0;
    for (const Neighbour neighbour : bonds.neighbours(atom)) sum += neighbour.type;
    return sum;
}

double terminalOxygenCharge(const TypingRun& run, int atom, Symbol symbol) {
    // Decided by the neighbours, before any symbol is looked at, so that the three oxygens add up
    // to -1.
    if (isInNitrate(run, atom)) return -third;
    if (symbol.startsWith("O2CM", "O4S", "OSMS")) return -0.5;
    if (symbol.startsWith("O3C+") || symbol.is("OC+")) return -1.0;
    if (symbol.startsWith("O4CL")) return -0.25;
    if (symbol.startsWith("O2S", "O-S", "O3S")) return shareOnSulfur(surveyCentre(run, atom, Element::S));
    // The exact "OP" must be tested before the "OP" prefix below, which would otherwise give this
    // oxygen a charge of 0.
    if (symbol.startsWith("O2P", "O3P", "O4P") || symbol.is("OP")) {
        return shareOnPhosphorus(surveyCentre(run, atom, Element::P));
    }
    if (symbol.startsWith("ONX", "O=N", "O2N", "OP")) return 0;
    // Whatever has no listed symbol is charged only if its bonds add up to one, as in an alkoxide.
    return bondOrderSum(run.ctx.bondTable, atom) == 1 ? -1.0 : 0;
}

/// On an acid's centre a sulfur takes the same share as the oxygens beside it, whichever of them has the double bond.
double terminalSulfurCharge(const TypingRun& run, int atom, Symbol symbol) {
    if (symbol.startsWith("SM")) {
        const bool inThiosulfonate = run.anyOfType(run.entries[atom].singles, SulfoneS);
        return inThiosulfonate ? shareOnSulfur(surveyCentre(run, atom, Element::S)) : -1.0;
    }
    if (symbol.startsWith("SSMO") || symbol.is("S2CM")) return -0.5;
    // Goes straight to share, so unlike S=P it is not set to zero when it is the only terminal
    // atom.
    if (symbol.is("S-P")) return surveyCentre(run, atom, Element::P).share(phosphorusValence);
    return symbol.is("S=P") ? shareOnPhosphorus(surveyCentre(run, atom, Element::P)) : 0;
}

double azolideCharge(const TypingRun& run, int atom) {
    const AtomTyping& typing = run.ctx.typing;
    const auto sharesCharge = [&](int member) { return run.typeOf(member) == AzolideN; };
    for (const int ring : typing.ringMembership[atom]) {
        if (ring == noRing || typing.rings[ring].size != 5) continue;
        // The count cannot be zero, since the atom itself is an AzolideN and a member of the ring.
        // Two such nitrogens get -0.5 each, four get -0.25. The first five-membered ring in the
        // membership list decides.
        return -1.0 / static_cast<double>(std::ranges::count_if(typing.rings[ring].members(), sharesCharge));
    }
    return -1.0;
}

double computeCharge(const TypingRun& run, int atom) {
    const BondingEntry& entry = run.entries[atom];
    const Symbol symbol{entry.symbol()};
    switch (entry.type()) {
    case TerminalO: return terminalOxygenCharge(run, atom, symbol);
    case TerminalS: return terminalSulfurCharge(run, atom, symbol);
    case AzolideN: return azolideCharge(run, atom);
    // Two nitrogens of a NIM+ ring share one charge, three around a NIG+ carbon get a third each,
    // and the remaining symbols carry it alone.
    case ImidazoliumN: return symbol.startsWith("NIM+") ? 0.5 : symbol.startsWith("NIG+") ? third : 1.0;
    case PyridiniumN: return symbol.startsWith("NPD+2") ? 0.5 : symbol.startsWith("NIG+3") ? third : 1.0;
    case IsonitrileN: {
        // Isonitriles and diazonium ions share this type; a triple bond to a NitrileN marks the
        // ion.
        const bool isDiazonium = entry.triples.count == 1 && run.anyOfType(entry.triples, NitrileN);
        return isDiazonium ? 1.0 : 0;
    }
    default: mmPrintf("Don't know how to select charge on atom Type # %d\n", entry.type()); return 0;
    }
}

/// The solvent models are not made for ions of two charges or more.
void neutraliseForSolvent(const TypingRun& run, std::span<double> charges) {
    if (solvationOf(run.ctx.keyFlags2) == Solvation::None) return;
    // The square ignores the sign, and 3 lies between 1 and 4, so a net charge of 1 either way is
    // kept while 2 is not. Rounding errors in sums of thirds do no harm.
    if (square(std::accumulate(charges.begin(), charges.end(), 0.0)) <= 3.0) return;
    if (run.prints(1)) mmPutText("  System has net-charge.  Solvent method is neutralizing!\n");
    // Clears the charges of all atoms, not just the surplus, so a zwitterionic part loses its
    // charges too.
    std::ranges::fill(charges, 0.0);
}

}  // namespace

void assignFormalCharges(const TypingRun& run) {
    CountedVector<double>& charges = run.ctx.typing.formalCharges;
    charges.resize(run.ctx.nAtoms);
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        // Types must be final by now, and the rings known, since azolideCharge reads both.
        const MmffTypeProps& props = mmffTypeProps(run.typeOf(atom));
        charges[atom] = props.hasComputedCharge() ? computeCharge(run, atom) : props.formalCharge;
    }
    // Has to follow the loop, because it judges the sum over all atoms.
    neutraliseForSolvent(run, charges);
}

}  // namespace qlmin
