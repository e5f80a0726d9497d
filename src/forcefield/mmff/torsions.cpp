// MMFF94's torsion terms, its 1-4 pairs, and the torsions that stand for each bond.
#include <algorithm>
#include <array>
#include <optional>

#include "context/reports.h"
#include "forcefield/connectivity.h"
#include "forcefield/mmff/small_rings.h"
#include "forcefield/mmff/terms.h"
#include "forcefield/mmff/torsion_rules.h"
#include "forcefield/set_up_steps.h"
#include "forcefield/term_reports.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// These values are part of the key that `findTorsionRow` looks up, and the report prints them in
// brackets, so they must agree with the numbering of the parameter rows.
struct TorsionType {
    enum : int { Plain = 0, Conjugated = 1, NextToConjugated = 2, Ring4 = 4, Ring5 = 5 };
};

// What the report needs beyond the term itself. Entry n belongs to entry n of `torsionAtoms`.
struct TorsionSource {
    int torsionType;
    char source;
};

/// The published energies treat the double bond of an amidinium ion like its single twin.
bool isAmidiniumDoubleBond(const FFContext& ctx, int j, int k) {
    // Taking the smaller and the larger type makes the order of j and k irrelevant. It relies on
    // `AmidiniumN` being the smaller constant.
    return std::min(typeOf(ctx, j), typeOf(ctx, k)) == MmffType::AmidiniumN &&
           std::max(typeOf(ctx, j), typeOf(ctx, k)) == MmffType::AmidiniumC &&
           ctx.bondTable.getBondType(j, k) == BondType::Double;
}

// The order of the tests sets the precedence: a ring of four wins over a conjugated middle bond,
// and that wins over a ring of five.
int torsionTypeOf(const FFContext& ctx, const Dihedral& dihedral, TorsionRings rings) {
    if (rings.four) return TorsionType::Ring4;
    if (isConjugated(ctx, dihedral.bondJK)) return TorsionType::Conjugated;

    const auto isAlkyl = [&](int atom) { return typeOf(ctx, atom) == MmffType::AlkylC; };
    const bool inPuckeredRing5 =
        rings.five && std::ranges::any_of(std::array{dihedral.i, dihedral.j, dihedral.k, dihedral.l}, isAlkyl);
    if (!isConjugated(ctx, dihedral.bondIJ) && !isConjugated(ctx, dihedral.bondKL)) {
        return inPuckeredRing5 ? TorsionType::Ring5 : TorsionType::Plain;
    }
    // With a conjugated outer bond, a ring of five keeps its own type only if both middle atoms
    // have `mltb` above 1. Otherwise the torsion counts as next to a conjugated bond.
    if (inPuckeredRing5 && propsOf(ctx, dihedral.j).mltb > 1 && propsOf(ctx, dihedral.k).mltb > 1) {
        return TorsionType::Ring5;
    }
    const bool fixed = (ctx.keyFlags2 & KeyFlag2::CnTorsionFix) && isAmidiniumDoubleBond(ctx, dihedral.j, dihedral.k);
    return fixed ? TorsionType::Plain : TorsionType::NextToConjugated;
}

std::optional<Barriers> searchRows(const FFContext& ctx, const MmffParameters& parameters, const Dihedral& dihedral,
                                   int torsionType) {
    struct Step {
        int equivI, equivL;
        char level;
    };
    static constexpr std::array<Step, 4> stepsDown{{{0, 0, '1'}, {1, 3, '2'}, {3, 1, '2'}, {3, 3, '3'}}};
    const auto barriers = [](const TorsionRow& row, char level) {
        return Barriers{{row[0], row[1], row[2], 0}, level};
    };

    const TorsionRow* row = findTorsionRow(parameters, torsionType, typeOf(ctx, dihedral.i), typeOf(ctx, dihedral.j),
                                           typeOf(ctx, dihedral.k), typeOf(ctx, dihedral.l));
    if (row != nullptr) return barriers(*row, ' ');

    const auto& equivI = propsOf(ctx, dihedral.i).equiv;
    const auto& equivL = propsOf(ctx, dihedral.l).equiv;
    const int typeJ = propsOf(ctx, dihedral.j).equiv[0];
    const int typeK = propsOf(ctx, dihedral.k).equiv[0];
    for (const Step& step : stepsDown) {
        row = findTorsionRow(parameters, torsionType, equivI[step.equivI], typeJ, typeK, equivL[step.equivL]);
        if (row != nullptr) return barriers(*row, step.level);
    }
    if (torsionType != TorsionType::NextToConjugated) return std::nullopt;
    row = findTorsionRow(parameters, TorsionType::Plain, equivI.back(), typeJ, typeK, equivL.back());
    return row != nullptr ? std::optional(barriers(*row, '4')) : std::nullopt;
}

std::optional<Barriers> findBarriers(const FFContext& ctx, const MmffParameters& parameters, const Dihedral& dihedral,
                                     int torsionType) {
    const std::optional<Barriers> found = searchRows(ctx, parameters, dihedral, torsionType);
    if (!found) return estimateTorsion(ctx, dihedral);
    // A row of zeros is a finding, not a gap: it means no term, and the rules must not be asked.
    // They serve only when no row matched.
    return found->torsionV == std::array<double, 4>{} ? std::nullopt : found;
}

/// Takes those of one bond's torsions that reach a new atom and end in no hydrogen on carbon; failing that, its last.
void chooseRepresentatives(FFContext& ctx, std::span<const TorsionTerm> torsions, CountedVector<bool>& reached) {
    // `reached` is shared by all bonds and keeps growing, so the choice for one bond depends on
    // the bonds handled before it.
    const auto isPlainHydrogen = [&](int atom) { return typeOf(ctx, atom) == MmffType::AlkylH; };
    bool anyChosen = false;
    for (const TorsionTerm& torsion : torsions) {
        const bool telling =
            !isPlainHydrogen(torsion.i) && !isPlainHydrogen(torsion.l) && !(reached[torsion.i] && reached[torsion.l]);
        // The last torsion is taken regardless if none was chosen before it, so a bond with
        // torsions gets at least one representative. An empty span skips the loop, and `back()` is
        // then not called.
        if (!telling && (anyChosen || &torsion != &torsions.back())) continue;
        ctx.terms.bondTorsions.push_back(static_cast<const Dihedral&>(torsion));
        reached[torsion.i] = reached[torsion.l] = anyChosen = true;
    }
}

/// `sources` is filled only for the report. A 1-4 pair may be listed more than once.
void listTorsions(FFContext& ctx, const MmffParameters& parameters, CountedVector<AtomPair>& pairs14,
                  CountedVector<TorsionSource>& sources) {
    CountedVector<TorsionTerm>& torsions = ctx.terms.torsionAtoms;
    const int nBonds = ctx.terms.nForceFieldBonds();
    std::size_t nPaths = 0;
    for (const BondTerm& bond : ctx.terms.forceFieldBonds()) {
        // Each neighbour of i other than j pairs with each neighbour of j other than i. The C-C
        // bond of ethane, with degrees 4 and 4, adds 3 * 3 = 9.
        nPaths += (ctx.bondTable.degree(bond.i) - 1) * (ctx.bondTable.degree(bond.j) - 1);
    }
    torsions.reserve(nPaths);
    pairs14.reserve(nPaths);
    ctx.terms.bondTorsions.reserve(nBonds);
    CountedVector<bool> reached(ctx.nAtoms);

    const auto carriesTorsion = [](int bondType) {
        return bondType == BondType::Bridge || bondType >= BondType::Single;
    };
    const auto addTorsion = [&](const Dihedral& dihedral, int typeIJ, int typeKL) {
        if (!carriesTorsion(typeIJ) || !carriesTorsion(typeKL)) return;
        const TorsionRings rings = ringsOfTorsion(ctx.typing, dihedral.i, dihedral.j, dihedral.k, dihedral.l);
        const bool throughPoint =
            typeOf(ctx, dihedral.j) == MmffType::LigandPoint || typeOf(ctx, dihedral.k) == MmffType::LigandPoint;
        // In a ring of five the two ends are also only two bonds apart the other way round, and in
        // a ring of four they are bonded, so they make no 1-4 pair. This comes before the barrier
        // is looked up, so a torsion without a term still gives its pair.
        if (!throughPoint && !rings.three && !rings.four && !rings.five) {
            // Putting the smaller atom first gives repeats the same form. In a ring of six,
            // opposite atoms are met along both sides and so are listed twice.
            pairs14.push_back({std::min(dihedral.i, dihedral.l), std::max(dihedral.i, dihedral.l)});
        }
        // A middle bond of negative class has contributed its 1-4 pairs but gets no torsion term.
        if (ctx.terms.bondAtoms[dihedral.bondJK].bondMmffType < 0) return;

        const int torsionType = torsionTypeOf(ctx, dihedral, rings);
        const std::optional<Barriers> barriers = findBarriers(ctx, parameters, dihedral, torsionType);
        if (!barriers) return;
        torsions.push_back({dihedral, barriers->torsionV});
        // Must follow the push above with no return between them, or the report would pair a term
        // with another's source.
        if (reportsTerms(ctx)) sources.push_back({torsionType, barriers->source});
    };
    for (int bond = 0; bond < nBonds; ++bond) {
        // Marks where this bond's torsions begin, so that the representatives are picked from them
        // alone. The span is made after the additions, since a growing vector may move its
        // elements.
        const std::size_t first = torsions.size();
        forEachTorsionAround(ctx, bond, addTorsion);
        chooseRepresentatives(ctx, std::span(torsions).subspan(first), reached);
    }
}

void printTorsions(const FFContext& ctx, std::span<const TorsionSource> sources) {
    mmPrintf("\nTorsion Terms Used:\n");
    for (int index = 0; index < std::ssize(sources); ++index) {
        const TorsionTerm& term = ctx.terms.torsionAtoms[index];
        const auto [torsionType, source] = sources[index];
        mmPrintf("%5d: %4s - %4s - %4s - %4s ", index + 1, ctx.label(term.i), ctx.label(term.j), ctx.label(term.k),
                 ctx.label(term.l));
        if (ctx.keywordPrintLevel() >= 6)
            mmPrintf("(%3d- %3d- %3d) ", term.bondIJ + 1, term.bondJK + 1, term.bondKL + 1);
        mmPrintf("==> [ %8.3f %8.3f %8.3f %8.3f ]", term.torsionV[0], term.torsionV[1], term.torsionV[2],
                 term.torsionV[3]);
        // Both branches print five characters for a one-digit type, which keeps the source letter
        // in its column.
        if (torsionType == TorsionType::Plain) {
            mmPrintf("%5s", " ");
        } else {
            mmPrintf(" [%d] ", torsionType);
        }
        if (source != ' ') mmPrintf(" %c", source);
        mmPrintf("\n");
    }
}

void printLigandPoints(const FFContext& ctx) {
    if (!ctx.terms.ligandPoints.empty()) mmPrintf("\nLigand Points:\n");
    for (const LigandPoint& point : ctx.terms.ligandPoints) {
        mmPrintf(" %5s : ", ctx.label(point.atom));
        // A constant of 0 or less is shown as a word, not as a number.
        if (point.ligandPointK <= 0) {
            mmPrintf(" %8s   ", "Centered");
        } else {
            mmPrintf("[%8.3f ] ", point.ligandPointK);
        }
        for (const int member : point.members()) mmPrintf("%5s ", ctx.label(member));
        mmPrintf("\n");
    }
}

}  // namespace

// Collects the 1-4 pairs in a plain list first, because the pair list is set up with their number.
// A failed allocation in either step ends the function before anything is printed.
State assignMmffTorsions(FFContext& ctx, const MmffParameters& parameters) {
    CountedVector<AtomPair> pairs14;
    CountedVector<TorsionSource> sources;
    State state = guardAllocation(noRoomForTorsions, [&] { listTorsions(ctx, parameters, pairs14, sources); });
    if (failed(state)) return state;
    state = guardAllocation("Could not allocate memory for list of 1-4 interactions\n", [&] {
        initPairList(ctx.pairs.pairs14, ctx.nAtoms, static_cast<int>(pairs14.size()) + 3);
        addPairs(ctx.pairs.pairs14, pairs14);
    });
    // Without a report, `sources` has stayed empty and the work ends here.
    if (failed(state) || !reportsTerms(ctx)) return state;

    printTorsions(ctx, sources);
    if (ctx.printLevel > 3) {
        mmPrintf("\n1-4 Charge Interactions:\n");
        printPairLabels(ctx, ctx.pairs.pairs14);
    }
    printLigandPoints(ctx);
    return State::Success;
}

}  // namespace qlmin
