// The second derivatives times a direction of the variables.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "platform/vectorise.h"
#include "support/lanes.h"

namespace qlmin {

/// A translation and a turn, in the variables of `RigidCoupling`.
struct RigidMove {
    Vec3 shift, turn;
};

/// What a product works out for one level of groups of atoms.
struct RigidWork {
    int width;                                    ///< of a group's 6 values in the layout, which its couplings set
    CountedVector<RigidMove> moves, pulls;        ///< per group
    CountedVector<float> rigidMoves, rigidPulls;  ///< the same, laid out as the couplings want them
};

/// What a product works out for the far rows: the moves and sums of the charged atoms, one column per axis.
struct FarRowWork {
    explicit FarRowWork(int nAtoms) : moves(3 * wholeVectors(nAtoms)), sums(3 * wholeVectors(nAtoms)) {}

    CountedVector<float> moves, sums;
};

/// Scratch space of `calcHD`, so that a product allocates nothing.
struct ProductWork {
    explicit ProductWork(int nAtoms)
        : cartesian(nAtoms),
          moves(nLanes * nAtoms),
          sums(nLanes * nAtoms),
          groupedMoves(nAtoms),
          groupedSums(nAtoms),
          farRows(nAtoms) {}

    CountedVector<Vec3> cartesian;
    AlignedValues moves, sums;  ///< per atom x, y, z and a spare lane
    GroupedVectors groupedMoves, groupedSums;
    /// Per level of `FarGroupCouplings`: a fine block's padded rows, and the coarse matrix's columns, 6 a group.
    RigidWork fine{FineCouplingBlock::width}, coarse{6};
    FarRowWork farRows;
};

/// product = H · direction, with H the Hessian of the energy as a function of the variables: symmetry images and
/// centred ligand points move along.
void calcHD(const FFContext& ctx, std::span<const Vec3> direction, std::span<Vec3> product, ProductWork& work);

}  // namespace qlmin
