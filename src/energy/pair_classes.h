// Sorts the non-bonded pairs into distance classes and keeps them there as the atoms move.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// In the order in which a request's class count takes them in; the far class comes with the mid one.
enum class PairClass { None, OneFour, Touch, Near, Mid, Far };

/// What a re-classification found.
struct ClassChanges {
    bool any = false;
    bool touchBoundary = false;  ///< the preconditioner's pattern is out of date
};

inline bool usesMultipoles(const FFContext& ctx) { return ctx.keyFlags2 & KeyFlag2::MultipoleMask; }

/// Whether the far pairs carry an energy: the charges of the MMFF94 family reach beyond the mid pairs, up to their
/// cut-off (CHARMM's are zero). Under MMFFUB too: left out there, a pair's charges counted while it was a mid pair and
/// stopped counting when the pairs were next sorted, so that the energy of one geometry depended on the classes'
/// history. Villin's energy under MMFFUB then jumped by up to 220 kcal/mol whenever the pairs were sorted, and its
/// optimisation took 801 cycles.
inline bool farPairsInteract(const FFContext& ctx) {
    return isMmffFamily(ctx.forceField()) && ctx.nonbondedRanges.far < ctx.nonbondedRanges.farElect2;
}

inline bool touches(const FFContext& ctx, int i, int j, double squaredDistance) {
    return squaredDistance < square(ctx.nonbondedRanges.touch * ctx.nonbonded.vdwOfAtoms(i, j).vdwRStar);
}

/// Classifies every pair afresh, builds the grid where one is needed and marks the Hessian pattern stale.
State sortNonbondedPairs(FFContext& ctx, std::span<const Vec3> xyz);

/// Moves the pairs that have crossed a bound of their class, and its hysteresis, by one class. Only the classes up to
/// `outermost` are looked at. Throws std::bad_alloc.
ClassChanges reclassifyPairs(FFContext& ctx, std::span<const Vec3> xyz, PairClass outermost);

}  // namespace qlmin
