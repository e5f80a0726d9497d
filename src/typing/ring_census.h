// What the atoms of a ring bring to its pi system, read from the properties of their present MMFF94 types.
#pragma once

#include <optional>

#include "typing/typing_run.h"

namespace qlmin {

/// The short names are those of the printed report. A position counts along the ring from 0.
struct RingCensus {
    int contin = 0;  ///< atoms that carry the conjugation on
    int delocA = 0;  ///< atoms with two aromatic bonds in this ring
    int nc3 = 0;     ///< three-connected carbons
    int nn2 = 0;     ///< two-connected nitrogens
    int nn3 = 0;     ///< three-connected nitrogens, imine oxides apart
    int nLps = 0;    ///< lone-pair donors
    int nPiEs = 0;
    double fcharg = 0;
    bool carbocation = false;
    bool usedN3 = false;  ///< another aromatic ring has the lone pair of one of the nitrogens
    std::optional<int> lonePairPosition;
    std::optional<int> lastN3Position;
    int nAmidiniumCarbons = 0;
    int nStarred = 0;          ///< atoms whose type has `ChargeMark::Star`
    int ligandRun = 0;         ///< successive atoms on one ligand point
    int ligandPoint = noAtom;  ///< that point
};

RingCensus takeCensus(const TypingRun& run, const Ring& ring);
/// `number` counts from 1.
void printCensus(const FFContext& ctx, const Ring& ring, int number, const RingCensus& census);

}  // namespace qlmin
