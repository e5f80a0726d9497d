// The working state of a typer, and the steps that the typers have in common.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "typing/bonding_table.h"
#include "typing/fragment_order.h"
#include "typing/rings.h"
#include "typing/rule_table.h"
#include "typing/typers.h"

namespace qlmin {

/// Keyword print levels from which a typer reports more.
struct TypingReport {
    enum : int { Summary = 3, Listings = 4, Dumps = 6 };
};

struct TypingRun {
    FFContext& ctx;
    std::span<const Vec3> xyz;  ///< empty under CHARMM
    CountedVector<BondingEntry> entries;
    Fragments fragments;                          ///< known once the rings are
    CountedVector<FragmentOrder> fragmentOrders;  ///< only for a run that prints its summary
    int nOutsideSet = 0;

    bool prints(int level) const { return ctx.keywordPrintLevel() >= level; }
    int typeOf(int atom) const { return entries[atom].type(); }
    std::string_view symbolOf(int atom) const { return entries[atom].symbol(); }

    /// The first of the atoms that has one of the types, or `noAtom`.
    template <class Atoms, class... Types>
    int firstOfType(const Atoms& atoms, Types... types) const {
        for (const int atom : atoms) {
            if (((typeOf(atom) == types) || ...)) return atom;
        }
        return noAtom;
    }

    template <class Atoms, class... Types>
    bool anyOfType(const Atoms& atoms, Types... types) const {
        return firstOfType(atoms, types...) != noAtom;
    }
};

/// Runs `steps(run)`, which returns a State, and answers for the memory that they need.
template <class Steps>
TypingResult runTyper(FFContext& ctx, std::span<const Vec3> xyz, Steps steps) {
    TypingRun run{ctx, xyz};
    const State state = guardAllocation("Unable to allocate atoms list\n", [&] { return steps(run); });
    return {state, run.nOutsideSet};
}

void describeAtoms(TypingRun& run);
/// Bonds the two atoms that a hydrogen, a halogen or a carbonyl bridges.
void closeBridges(TypingRun& run);
void applyRulePasses(TypingRun& run, const RuleTable& table);
/// Offers every atom that is `eligible` its best row, twice, since a row may ask for the neighbours' new types.
void applyExtraRules(TypingRun& run, const RuleChain& rules, bool (*eligible)(const BondingEntry&) = nullptr);
/// Fills the rings and the ring membership of `ctx.typing`, and the run's fragments.
State perceiveRings(TypingRun& run);
/// The first built-in row is the default.
void typeHydrogens(TypingRun& run, const RuleChain& rules);
/// Copies the types and symbols into `ctx.typing`; every atom must have a rule.
void storeTypes(const TypingRun& run);

/// The vectors to the atom's neighbours in the bond table that are not dummies.
BondVectors bondsToRealAtoms(const TypingRun& run, int atom);
void reportUnknownType(const FFContext& ctx, int atom);
void reportUnknownAtom(int atom);

}  // namespace qlmin
