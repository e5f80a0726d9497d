// Counts the pi electrons, lone pairs and charges of a ring, atom by atom.
#include "typing/ring_census.h"

#include <cmath>

#include "support/constants.h"
#include "support/elements.h"
#include "support/messages.h"
#include "typing/mmff_type_props.h"
#include "typing/mmff_types.h"

namespace qlmin {
namespace {

struct RingAtom {
    int position;
    int index;
    const BondingEntry& entry;
    const MmffTypeProps& props;

    // Compares the element and neighbour count tabled for the type, not those of the entry. An
    // untyped atom reads an empty row and so counts as no element.
    bool is(int element, int crd) const { return props.aspec == element && props.crd == crd; }
};

bool isPlanar(const TypingRun& run, const RingAtom& atom) {
    const double tolerance = run.ctx.molecule->keySettings.aromOopSum;
    if (tolerance == 0 || atom.entry.nConn == 2) return true;
    const BondVectors vectors = bondsToRealAtoms(run, atom.index);
    const auto bonds = vectors.all();
    if (bonds.size() != 3) return false;
    // Three bonds in one plane make angles that add up to 360°. A tetrahedral centre gives about 3
    // × 109.5 = 328.5, so it passes only with a tolerance of at least 31.5. A tolerance of 0 turns
    // the test off.
    const double sum = vecAngle(bonds[0], bonds[1]) + vecAngle(bonds[0], bonds[2]) + vecAngle(bonds[1], bonds[2]);
    return std::abs(sum * degreesPerRadian - 360) <= tolerance;
}

void countLigandRun(RingCensus& census, const RingAtom& atom) {
    if (atom.entry.ligands.count == 0) return;
    const int point = atom.entry.ligands.atoms[0];
    // Five successive atoms on one point count from 1 to 5; a change of point starts again at 1.
    census.ligandRun = point == census.ligandPoint ? census.ligandRun + 1 : 1;
    census.ligandPoint = point;
}

// The two cationic carbon types set a flag and add no charge. A formalCharge above 99 is a marker
// and must not enter the sum; such an atom adds half a charge instead, so two of the same sign
// make a whole one.
void countCharge(RingCensus& census, const RingAtom& atom) {
    const int type = atom.entry.type();
    if (type == MmffType::AmidiniumC || type == MmffType::ImidazoliumC) {
        census.carbocation = true;
    } else if (atom.props.hasComputedCharge()) {
        census.fcharg += type == MmffType::AzolideN ? -0.5 : 0.5;
    } else {
        census.fcharg += atom.props.formalCharge;
    }
    if (atom.props.chargeMark == ChargeMark::Star) ++census.nStarred;
}

void countPiElectrons(RingCensus& census, const TypingRun& run, const Ring& ring, const RingAtom& atom) {
    const MmffTypeProps& props = atom.props;
    const NeighbourList& doubles = atom.entry.doubles;
    if (props.mltb >= 2 || props.arom != 0 || props.val == resonantValence) {
        // A localised double bond counts only if its partner is in the ring and the atom is flat.
        // Otherwise the decrement offsets the increment further down: a ring carbon with an
        // exocyclic C=O, three neighbours and a val of 4 adds 0 to contin and no electron.
        const bool isLocalised = props.mltb == 2 && props.arom == 0 && doubles.count == 1;
        if (!isLocalised || (ring.holds(doubles.atoms[0]) && isPlanar(run, atom))) {
            ++census.nPiEs;
        } else {
            --census.contin;
        }
    }
    // An aromatic type has already counted one electron above, so its pi lone pair brings it to
    // two.
    if (props.pilp != 0 && props.mltb != 0 && props.arom != 0) ++census.nPiEs;
    if (atom.entry.nConn < props.val || props.arom != 0 || props.pilp != 0) ++census.contin;
}

void countLonePair(RingCensus& census, const RingAtom& atom) {
    const bool isChalcogen = atom.is(Element::O, 2) || atom.is(Element::S, 2);
    const bool isAmine = atom.is(Element::N, 3) && atom.entry.singles.count == 3;
    if (isChalcogen || isAmine || atom.entry.type() == MmffType::AnionicN) {
        ++census.nLps;
        // The first donor holds the position until an oxygen or sulfur replaces it: an amine
        // nitrogen at 0 and an oxygen at 3 give position 3 and an nLps of 2.
        if (!census.lonePairPosition || isChalcogen) census.lonePairPosition = atom.position;
    } else if (atom.props.chargeMark == ChargeMark::Plus) {
        census.lonePairPosition = atom.position;
    }
}

void countElements(RingCensus& census, const RingAtom& atom) {
    const BondingEntry& entry = atom.entry;
    if (atom.is(Element::C, 3)) {
        ++census.nc3;
        if (entry.symbol() == "CNN+") ++census.nAmidiniumCarbons;
    } else if (atom.is(Element::N, 2)) {
        ++census.nn2;
    } else if (atom.is(Element::N, 3)) {
        if (atom.props.chargeMark == ChargeMark::None && entry.type() != MmffType::ImineOxideN) {
            ++census.nn3;
            census.lastN3Position = atom.position;
        }
        if (atom.props.arom != 0 && (entry.singles.count == 3 || entry.aromatics.count == 2)) census.usedN3 = true;
    }
}

void countDelocalisation(RingCensus& census, const Ring& ring, const NeighbourList& aromatics) {
    const auto inRing = [&](int atom) { return ring.holds(atom); };
    // An atom shared by fused rings can have three aromatic bonds, so all three are examined to
    // find the two in this ring.
    if (std::ranges::count_if(aromatics.first(aromatics.count == 3 ? 3 : 2), inRing) >= 2) ++census.delocA;
}

/// A five-membered ring drawn with aromatic bonds shows its charge only through its elements.
void inferCharge(RingCensus& census) {
    // With five electrons counted, one for each atom, the anion still lacks its sixth. The census
    // becomes four electrons and one lone pair, without a position because the charge belongs to
    // no single atom. A neutral ring with an N-H has one two-connected nitrogen fewer and does not
    // match.
    const bool isTetrazolideOrTriazolide = (census.nc3 == 1 && census.nn2 == 4) || (census.nc3 == 2 && census.nn2 == 3);
    if (isTetrazolideOrTriazolide && census.nPiEs == 5) {
        census.nLps = 1;
        census.lonePairPosition.reset();
        census.nPiEs = 4;
        census.fcharg = -1.0;
    }
    census.carbocation = census.carbocation && census.nc3 == 3 && census.nn3 == 2;
}

}  // namespace

RingCensus takeCensus(const TypingRun& run, const Ring& ring) {
    RingCensus census;
    for (int position = 0; position < ring.size; ++position) {
        const int index = ring.atoms[position];
        const RingAtom atom{position, index, run.entries[index], mmffTypeProps(run.typeOf(index))};
        countLigandRun(census, atom);
        countCharge(census, atom);
        countPiElectrons(census, run, ring, atom);
        countLonePair(census, atom);
        countElements(census, atom);
        countDelocalisation(census, ring, atom.entry.aromatics);
    }
    if (!census.lonePairPosition && census.nn3 == 1) census.lonePairPosition = census.lastN3Position;
    // This must read carbocation before inferCharge, which clears the flag unless the ring has
    // three carbons and two three-connected nitrogens.
    if (census.carbocation && census.nn3 > 1) census.lonePairPosition.reset();
    if (ring.size == 5 && census.delocA == ring.size) inferCharge(census);
    return census;
}

void printCensus(const FFContext& ctx, const Ring& ring, int number, const RingCensus& census) {
    mmPrintf("Ring %3d: rsize = %d\n", number, ring.size);
    mmPrintf("          contin= %d\n", census.contin);
    mmPrintf("          delocA= %d\n", census.delocA);
    mmPrintf("          nc3   = %d\n", census.nc3);
    mmPrintf("          nn2   = %d\n", census.nn2);
    mmPrintf("          nn3   = %d\n", census.nn3);
    mmPrintf("          nLps  = %d\n", census.nLps);
    mmPrintf("          nPiEs = %d\n", census.nPiEs);
    mmPrintf("          fcharg= %f\n", census.fcharg);
    mmPrintf("    carbocation?= %d\n", census.carbocation ? 1 : 0);
    // A position is no atom index, so it is looked up in the ring first.
    if (census.lonePairPosition) mmPrintf("          LPatom= %4s\n", ctx.label(ring.atoms[*census.lonePairPosition]));
    if (census.usedN3) mmPutText("          usedN3\n");
}

}  // namespace qlmin
