// The calculation record of one molecule: built by its first run, kept for later ones, opaque to the host.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "context/atom_typing.h"
#include "context/energy_state.h"
#include "context/nonbonded.h"
#include "context/oct_tree.h"
#include "context/pcg_hessian.h"
#include "context/solvation_scratch.h"
#include "context/sorted_grid.h"
#include "context/sparse_hessian.h"
#include "context/valence_terms.h"
#include "context/variable_map.h"
#include "qlmin.h"
#include "support/bond_table.h"
#include "support/key_flags.h"
#include "support/molecule_view.h"

namespace qlmin {

/// The force field as it was before constraints and rigid groups changed it.
struct UnconstrainedForceField {
    ValenceTerms terms;
    PairList pairs14;
    PairList excludedPairs;
    int rigidBondsZeroed = 0;
};

/// The internal coordinates after the last two steps.
struct GeometryHistory {
    int geomHistorySize = 0;
    int geomHistoryCurrent = -1;  ///< the buffer with the last geometry; -1 before the first
    std::array<CountedVector<double>, 2> geomHistory;
};

}  // namespace qlmin

struct FFContext {
    // Views of the molecule.
    MmMolecule* molecule = nullptr;
    int nAtoms = 0;
    std::span<const int32_t> atomicNumbers;
    std::span<int32_t> atomHints;
    std::span<const int32_t> movable;
    qlmin::BondTable bondTable;

    // Copied from the molecule at every stage.
    uint32_t keyFlags = 0;
    uint32_t keyFlags2 = 0;
    int printLevel = 0;
    NonbondedRanges nonbondedRanges{};
    qlmin::ChargeSmoothing chargeSmoothing;

    int nDummyAtoms = 0;
    int bondCapacity = 0;  ///< the most stretch terms that the host's bond count allows

    // The force field.
    qlmin::AtomTyping typing;
    qlmin::ValenceTerms terms;
    qlmin::NonbondedParameters nonbonded;
    qlmin::PairClasses pairs;
    std::optional<qlmin::UnconstrainedForceField> unconstrained;  ///< present while constraints are installed

    // Evaluation and optimisation.
    qlmin::EnergyState energy;
    qlmin::SortedGrid grid;  ///< for the solvent: built afresh by every evaluation that has one
    qlmin::SolvationScratch solvation;
    qlmin::OctTree octTree;  ///< for the multipole mode: its cells change only together with the pair lists
    qlmin::SparseHessian hessian;
    qlmin::VariableMap variables;
    qlmin::PcgHessian pcg;
    qlmin::GeometryHistory history;

    const char* label(int atom) const { return qlmin::atomLabel(*molecule, atom); }
    qlmin::ForceField forceField() const { return qlmin::forceFieldOf(keyFlags); }
    int keywordPrintLevel() const { return qlmin::keywordPrintLevel(keyFlags); }
    bool isDummy(int atom) const { return atomicNumbers[atom] == 0; }

    /// Whether the atoms are all frozen or all in one rigid group, so that nothing among them can change.
    template <class... Atoms>
    bool inOneGroup(int first, Atoms... others) const {
        const int group = movable[first];
        return (keyFlags & qlmin::KeyFlag::Partial) && group != qlmin::Movable::Free && group >= 0 &&
               ((movable[others] == group) && ...);
    }
};

namespace qlmin {

/// Replaces the molecule's context by an empty one.
FFContext& createFFContext(MmMolecule& molecule);
/// Releases the molecule's context, if it has one; the next run sets up afresh.
void destroyFFContext(MmMolecule& molecule);
/// Takes the flags, the print level and the ranges from the molecule.
void refreshSettings(FFContext& ctx);
/// Makes room for the per-atom results of an evaluation; the bond cache follows the terms by itself.
void allocateEnergyState(FFContext& ctx);
/// What a set-up starts from: the host's own bonds, the hint codes as the atoms' types, and no terms, pairs or charges.
void resetForceField(FFContext& ctx);

}  // namespace qlmin
