// The X force field: parameters from elements, bond orders and geometry classes alone. SYBYL borrows them where its
// file has no row.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "forcefield/harmonic_terms.h"

namespace qlmin {

/// Of a trigonal centre, kcal/mol/Å².
inline constexpr double xOopParam = 480;

/// The rules, applied to one molecule whose atoms have their types.
class XRules {
public:
    XRules(const FFContext& ctx, std::span<const Vec3> xyz);

    int geometryOf(int atom) const { return geometry_[atom]; }

    Stretch defaultXStretch(int i, int j, int bondType) const;
    /// Whether an end of the angle is a ligand point to which its centre belongs. Such a point lies inside its ligand
    /// and takes no place among the centre's bonds.
    bool endsInOwnPoint(const Angle& angle) const;
    /// k is 0 for such an angle, and where a geometry is unknown.
    Bend xBendParams(const Angle& angle) const;
    /// Does not fit the series where there is to be no term.
    Twist xTorsionParams(const Dihedral& path, RestAngles angles) const;

private:
    const FFContext& ctx_;
    std::span<const Vec3> xyz_;
    CountedVector<int> geometry_;
};

}  // namespace qlmin
