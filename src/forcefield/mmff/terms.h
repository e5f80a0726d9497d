// The steps that turn typed atoms into MMFF94's terms, in the order in which they must run. Each prints its own report.
#pragma once

#include <cmath>
#include <span>

#include "context/ff_context.h"
#include "forcefield/mmff/parameters.h"
#include "typing/mmff_types.h"

namespace qlmin {

/// Stretches, then partial charges, van der Waals classes and solvation rows.
State assignMmffBonds(FFContext& ctx, const MmffParameters& parameters);
/// Bends, stretch-bends and out-of-plane terms. Only x-type centres look at the coordinates.
State assignMmffAngles(FFContext& ctx, const MmffParameters& parameters, std::span<const Vec3> xyz);
/// Torsions and 1-4 pairs.
State assignMmffTorsions(FFContext& ctx, const MmffParameters& parameters);

// The later parts of `assignMmffBonds`.
void assignPartialCharges(FFContext& ctx, const MmffParameters& parameters);
/// Returns the type of each class.
CountedVector<int> assignVanDerWaals(FFContext& ctx);
void assignSolvationRows(FFContext& ctx, std::span<const SolventRow> rows);

inline int typeOf(const FFContext& ctx, int atom) { return ctx.typing.atomTypes[atom]; }
inline const MmffTypeProps& propsOf(const FFContext& ctx, int atom) { return mmffTypeProps(typeOf(ctx, atom)); }

inline bool isConjugated(const FFContext& ctx, int bond) {
    return ctx.terms.bondAtoms[bond].bondMmffType == BondClass::Conjugated;
}

/// Whether a type lies beyond the published set. An x-type does, whichever number it happened to get.
inline bool isAddedType(int type) { return type > 100 || isXType(type); }

/// The rules divide by radii, lengths and polarisabilities, any of which can be 0; the term then has no strength.
inline double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace qlmin
