// The small tables by which the MMFF94 typer refines the atoms of special groups.
#pragma once

#include <array>

#include "typing/mmff_types.h"
#include "typing/rule_notation.h"

namespace qlmin::mmff_rules {

using namespace notation;
using enum MmffType::Number;

// In the tables that are scanned, a row names the oxygen or nitrogen, and its pattern describes the neighbour.

inline constexpr auto oxygenOnNitrogen = std::to_array({
    rule("O3N", TerminalO, N, single(typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("O3N", TerminalO, N, aromatic(typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    groupEnd(),
});

// The pattern is that of the sulfur, while symbol and type go to the oxygen. One group appears in
// several rows because its bonds may be drawn single, double or aromatic. The symbols matter
// later: terminalOxygenCharge gives O4S and OSMS a fixed -0.5, whereas O2S and O3S take a share
// computed from the bonds of the sulfur. A renamed symbol would quietly fall through to another
// charge.
inline constexpr auto oxygenOnSulfur = std::to_array({
    rule("O2S", TerminalO, S, single(typed(TerminalO), typed(TerminalO), any, any)),
    rule("O2S", TerminalO, S, single(typed(TerminalO)), dbl(O, any)),
    rule("O2S", TerminalO, S, single(typed(TerminalO), typed(TerminalO)), dbl(C)),
    rule("O2S", TerminalO, S, single(any, any), aromatic(typed(TerminalO), typed(TerminalO))),
    rule("O2S", TerminalO, S, single(any, any), dbl(O, O)),
    rule("O3S", TerminalO, S, single(typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("O3S", TerminalO, S, single(typed(TerminalO), typed(TerminalO)), dbl(O)),
    rule("O3S", TerminalO, S, single(typed(TerminalO), typed(TerminalO)), dbl(O, O)),
    rule("O3S", TerminalO, S, single(any), aromatic(typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("O4S", TerminalO, S, single(typed(TerminalO), typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("O4S", TerminalO, S, single(typed(TerminalO), typed(TerminalO)), dbl(O, O)),
    rule("O4S", TerminalO, S, aromatic(typed(TerminalO), typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("OSMS", TerminalO, typed(AlkylC)),
    groupEnd(),
});

// The three symbols are all sent to shareOnPhosphorus, which counts the terminal atoms itself and
// does not use the digit. With four terminal oxygens and nothing else, each gets (5 - 0 - 8) / 4 =
// -0.75, a total of -3. A new drawing of the bonds needs a row here, or the oxygens keep a symbol
// that may lead to another charge.
inline constexpr auto oxygenOnPhosphorus = std::to_array({
    rule("O2P", TerminalO, P, single(typed(TerminalO), typed(TerminalO), any, any)),
    rule("O2P", TerminalO, P, single(typed(TerminalO), any, any), dbl(O)),
    rule("O2P", TerminalO, P, single(any, any), aromatic(typed(TerminalO), typed(TerminalO))),
    rule("O3P", TerminalO, P, single(typed(TerminalO), typed(TerminalO), typed(TerminalO), any)),
    rule("O3P", TerminalO, P, single(any), countedAs(2, aromatic(typed(TerminalO), typed(TerminalO), typed(TerminalO))),
         connections(4)),
    rule("O3P", TerminalO, P, single(typed(TerminalO), typed(TerminalO), any), dbl(O)),
    rule("O4P", TerminalO, P, single(typed(TerminalO), typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("O4P", TerminalO, P, single(typed(TerminalO), typed(TerminalO), typed(TerminalO)), dbl(O)),
    rule("O4P", TerminalO, P,
         countedAs(2, aromatic(typed(TerminalO), typed(TerminalO), typed(TerminalO), typed(TerminalO))),
         connections(4)),
    groupEnd(),
});

// Both drawings, all single and all aromatic, give the same symbol, and terminalOxygenCharge turns
// it into -0.25 for each oxygen, -1 for the group.
inline constexpr auto oxygenOnChlorine = std::to_array({
    rule("O4CL", TerminalO, Cl, single(typed(TerminalO), typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    rule("O4CL", TerminalO, Cl, aromatic(typed(TerminalO), typed(TerminalO), typed(TerminalO), typed(TerminalO))),
    groupEnd(),
});

// The pattern is that of the carbon beside the nitrogen. Where both are offered to one nitrogen,
// NC=O with 5 outranks the rest with 3, so an acylated aryl amine is an amide and not an enamine.
// dischargeAminoGroup also searches this table and accepts only the rows that give AmideN, which
// are NC=O and NC=S.
inline constexpr auto nitrogenOnUnsaturatedCarbon = std::to_array({
    rule("NC=C", EnamineN, C, single(any), aromatic(any, any), priority(3)),
    rule("NC=O", AmideN, C, single(any, any), dbl(O), priority(5)),
    rule("NC=C", EnamineN, typed(AromaticC), single(any), aromatic(any, any), priority(3)),
    rule("NC=C", EnamineN, typed(AromaticC), single(any, any), dbl(C), priority(3)),
    rule("NC=N", EnamineN, typed(AromaticC), single(any, any), dbl(N), priority(3)),
    rule("NC=C", EnamineN, C, single(N, any), dbl(C), priority(3)),
    rule("NC=C", EnamineN, C, single(O, N), dbl(C), priority(3)),
    rule("NC=C", EnamineN, C, single(S, N), dbl(C), priority(3)),
    rule("NC=N", EnamineN, C, single(any, any), dbl(N), priority(3)),
    rule("NC=S", AmideN, C, single(any, any), dbl(S), priority(3)),
    rule("NC=P", EnamineN, C, single(any, any), dbl(P), priority(3)),
    groupEnd(),
});

// A cyanamide nitrogen, on a carbon with a triple bond to another nitrogen, is given the type
// SulfonamideN; its own symbol is what tells it from the nitrogens on sulfur or phosphorus that
// have the same type.
inline constexpr auto nitrogenOnCyanoCarbon = std::to_array({
    rule("NC%N", SulfonamideN, C, single(any), triple(N)),
    groupEnd(),
});

// Most rows spell out one group in its possible drawings: the charge may sit on either nitrogen,
// and the types may already have been refined. The XXX+ rows carry veto in place of a type, for a
// carbon with a single bond to nitrogen and two aromatic bonds. Their first pattern also fits the
// NCN+ row with single(any), so neither should be changed without the other. The symbols NCN+ and
// NGD+ are compared literally in fixAmidinium and fixGuanidinium, and must stay as they are there.
inline constexpr auto nitrogenOnAmidiniumCarbon = std::to_array({
    rule("NCN+", AmidiniumN, C, single(typed(IminiumN), typed(AmidiniumN), any)),
    rule("NCN+", AmidiniumN, C, single(typed(IminiumN), any), dbl(typed(AmidiniumN))),
    rule("NCN+", AmidiniumN, C, single(typed(EnamineN), any), dbl(typed(AmidiniumN))),
    rule("NCN+", AmidiniumN, C, single(typed(AmineN), any), dbl(typed(AmidiniumN))),
    rule("NCN+", AmidiniumN, C, single(typed(IminiumN), any), dbl(typed(IminiumN))),
    rule("NCN+", AmidiniumN, C, single(typed(EnamineN), any), dbl(typed(IminiumN))),
    rule("NCN+", AmidiniumN, C, single(typed(AmineN), any), dbl(typed(IminiumN))),
    rule("NCN+", AmidiniumN, C, single(N, any), dbl(N)),
    rule("NCN+", AmidiniumN, C, single(any), aromatic(N, N)),
    rule("NGD+", GuanidiniumN, C, single(N, N, N)),
    rule("NGD+", GuanidiniumN, C, single(N, N), dbl(N)),
    rule("NGD+", GuanidiniumN, C, aromatic(typed(AmidiniumN), typed(AmidiniumN), typed(AmidiniumN))),
    rule("XXX+", veto, C, single(N), aromatic(N, N)),
    rule("XXX+", veto, C, single(N), aromatic(C, N)),
    rule("XXX+", veto, C, single(N), aromatic(C, C)),
    rule("XXX+", veto, C, single(N), aromatic(C, C)),
    groupEnd(),
});

// Four drawings of one phosphorus with two terminal oxygens: one single and one double bond, both
// single, both double, or both aromatic. The first pattern element N stands for the nitrogen being
// typed, as the pattern is written from the phosphorus. All rows give the same symbol and type, so
// it makes no difference to the nitrogen which of them fits.
inline constexpr auto nitrogenOnPhosphorus = std::to_array({
    rule("NPO2", SulfonamideN, P, single(N, typed(TerminalO), any), dbl(typed(TerminalO))),
    rule("NPO2", SulfonamideN, P, single(N, typed(TerminalO), typed(TerminalO), any)),
    rule("NPO2", SulfonamideN, P, single(N, any), dbl(typed(TerminalO), typed(TerminalO))),
    rule("NPO2", SulfonamideN, P, single(N, any), aromatic(typed(TerminalO), typed(TerminalO))),
    groupEnd(),
});

// The rows of the remaining tables are given out by name.

inline constexpr auto nitrogenFixUps = std::to_array({
    rule("NC=N", EnamineN, N, single(C, any, any), priority(3)),
    rule("NC=C", EnamineN, N, single(C, any, any), priority(3)),
    rule("NN=C", AmideN, N, connections(3)),
    rule("NPOX", PyridineOxideN, N, dbl(typed(TerminalO)), aromatic(C, any)),
    rule("NIM+", ImidazoliumN, N, aromatic(C, any, any)),
    rule("CIM+", ImidazoliumC, C, aromatic(N, N, any)),
    rule("NCN+", AmidiniumN, N, single(N, any, any)),
    rule("N+=C", IminiumN, N, single(any, any), dbl(C)),
    rule("C=N+", CarbonylC, C, single(any, any), dbl(N)),
    rule("NSSO", SulfonamideN, N, single(typed(SulfoneS)), dbl(typed(SulfoxideS))),
    rule("NSO", SulfoximineN, N, single(typed(SulfoneS), any)),
    groupEnd(),
});

// typeSmallRing asks for these rows by name, so a symbol changed here must be changed there too.
// The priorities order the two saturated types: CR3R with 2 replaces CR4R with 1, and not the
// reverse. CE4R states no priority because it is assigned directly instead of being offered. As
// inline variables the tables exist once in the program, so pointers to their rows can be compared
// across translation units, as the ring typer does to detect a change.
inline constexpr auto cRings = std::to_array({
    rule("CR4R", CyclobutylC, C, single(any, any, any, any), priority(1)),
    rule("CR3R", CyclopropylC, C, single(any, any, any, any), priority(2)),
    rule("CE4R", CyclobutenylC, C, single(any, any), dbl(any)),
    groupEnd(),
});

// Unlike the tables above it has no groupEnd row, so it must not be handed to a search that runs
// to that mark. The priority of 4 places the charged groups between the NC=N and NC=C rows with 3,
// which cannot displace them by an offer, and the aromatic rows with 5 and more, which can: CNN+
// gives way to CB+ with 5 in a six-membered ring and to CIM+ with 7 in a cationic five-membered
// one. Changing these numbers shifts both borders.
inline constexpr auto mmffTargetRules = std::to_array({
    rule("O2CM", TerminalO, O, single(typed(CarboxylateC))),
    rule("NN=N", AmideN, N, single(N), connections(3), priority(2)),
    rule("NCN+", AmidiniumN, N, single(C, any, any), priority(4)),
    rule("CNN+", AmidiniumC, C, aromatic(N, N, any), priority(4)),
    rule("NGD+", GuanidiniumN, N, single(C, any, any), priority(4)),
    rule("CGD+", AmidiniumC, C, aromatic(N, N, N), priority(4)),
});

}  // namespace qlmin::mmff_rules
