// Walks the bonds, angles and torsions of a molecule, in the one order that every force field lists them.
#pragma once

#include <optional>

#include "context/ff_context.h"

namespace qlmin {

/// Calls visit(i, j, bondType) for every bond, i < j, with i ascending.
template <class Visit>
void forEachBond(const FFContext& ctx, Visit&& visit) {
    for (int i = 0; i < ctx.nAtoms; ++i) {
        for (const Neighbour neighbour : ctx.bondTable.neighbours(i)) {
            if (neighbour.atom > i) visit(i, neighbour.atom, neighbour.type);
        }
    }
}

enum class BondForm { Quartic, Harmonic };

/// Appends a force-field bond. They must come in the order of `forEachBond`, all of one form.
inline void appendBond(ValenceTerms& terms, BondForm form, const BondTerm& bond) {
    if (terms.firstBondOfAtom[bond.i] == noBond) terms.firstBondOfAtom[bond.i] = terms.nForceFieldBonds();
    terms.bondAtoms.push_back(bond);
    ++(form == BondForm::Quartic ? terms.nQuarticBonds : terms.nHarmonicBonds);
}

/// Calls visit(angle), i < k, for every two stretch terms that share an atom.
template <class Visit>
void forEachAngle(const FFContext& ctx, Visit&& visit) {
    const auto anglesAt = [&](int bondIJ, int i, int j) {
        for (const Neighbour k : ctx.bondTable.neighbours(j)) {
            if (k.atom <= i) continue;
            const int bondJK = findBondIndex(ctx.terms, j, k.atom);
            if (bondJK != noBond) visit(Angle{i, j, k.atom, bondIJ, bondJK});
        }
    };
    for (int bond = 0; bond < ctx.terms.nForceFieldBonds(); ++bond) {
        const BondTerm& term = ctx.terms.bondAtoms[bond];
        anglesAt(bond, term.i, term.j);
        anglesAt(bond, term.j, term.i);
    }
}

/// Calls visit(dihedral, typeIJ, typeKL) for every path of four different atoms around one stretch term. An outer
/// bond without a term is `noBond`.
template <class Visit>
void forEachTorsionAround(const FFContext& ctx, int bondJK, Visit&& visit) {
    const int j = ctx.terms.bondAtoms[bondJK].i;
    const int k = ctx.terms.bondAtoms[bondJK].j;
    for (const Neighbour i : ctx.bondTable.neighbours(j)) {
        if (i.atom == k) continue;
        const int bondIJ = findBondIndex(ctx.terms, i.atom, j);
        for (const Neighbour l : ctx.bondTable.neighbours(k)) {
            if (l.atom == j || l.atom == i.atom) continue;
            visit(Dihedral{i.atom, j, k, l.atom, bondIJ, bondJK, findBondIndex(ctx.terms, k, l.atom)}, i.type, l.type);
        }
    }
}

enum class CountedBonds { Ordinary, All };

/// The out-of-plane term, outer atoms ascending and constant 0, at an angle of real atoms whose centre has exactly
/// three real neighbours. Says so when the third bond has no stretch term.
std::optional<OopTerm> trivalentCentre(const FFContext& ctx, const Angle& angle, CountedBonds counted);

}  // namespace qlmin
