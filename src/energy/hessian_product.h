// The second derivatives times a direction of the variables.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Scratch space of `calcHD`, so that a product allocates nothing.
struct ProductWork {
    /// A Vec3 and a spare lane: one vector register.
    struct Padded {
        Vec3 vector;
        double spare = 0;
    };

    explicit ProductWork(int nAtoms) : cartesian(nAtoms), moves(nAtoms), sums(nAtoms) {}

    CountedVector<Vec3> cartesian;
    CountedVector<Padded> moves, sums;
};

/// product = H · direction, with H the Hessian of the energy as a function of the variables: symmetry images and
/// centred ligand points move along.
void calcHD(const FFContext& ctx, std::span<const Vec3> direction, std::span<Vec3> product, ProductWork& work);

}  // namespace qlmin
