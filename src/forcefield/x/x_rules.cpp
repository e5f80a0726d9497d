/*
 * Derives stretch, bend and torsion parameters from small tables, picked by periodic row, bond
 * type and geometry class. The classes are worked out once in the constructor and then steer each
 * method. Coordinates are consulted only where no fixed value applies, as for ligand points and
 * for centres with several ideal angles. Torsions take the rest angles that the bends were given,
 * so a caller needs the bends first.
 */
#include "forcefield/x/x_rules.h"

#include <algorithm>
#include <array>

#include "forcefield/x/atom_geometry.h"
#include "support/elements.h"
#include "typing/geometry_class.h"

namespace qlmin {
namespace {

/// Single-bond lengths in Å, by the rows of the periodic table; the last serves for the seventh too.
constexpr std::array<std::array<double, 6>, 6> bondLengthRowTable{{
    {0.75, 1.0, 1.4, 1.6, 1.7, 1.8},
    {1.0, 1.5, 1.8, 2.1, 2.1, 2.2},
    {1.4, 1.8, 2.0, 2.3, 2.4, 2.5},
    {1.6, 2.1, 2.3, 2.5, 2.6, 2.7},
    {1.7, 2.1, 2.4, 2.6, 2.6, 2.7},
    {1.8, 2.2, 2.5, 2.7, 2.7, 2.8},
}};

// By bond type: ligand, single, double, triple, quadruple, aromatic.
constexpr std::array bondOrderLengthFactors{0.0, 1.0, 0.87, 0.78, 0.73, 0.91};
// Multiplies singleBondK, so a double bond gets 640 * 2 = 1280. The 0 for a ligand bond leaves it
// without any force.
constexpr std::array bondOrderForceFactors{0.0, 1.0, 2.0, 2.2, 2.25, 2.25};

constexpr double singleBondK = 640;
constexpr double etaBondK = 128;

/// The two ends of a torsion's central bond.
enum class Axis { Linear, Trigonal, Threefold, Fourfold, None };

/// 0 gives no term.
constexpr std::array<std::array<int, 5>, 5> xTorsionPeriodicity{{
    {1, 1, 1, 1, 0},
    {1, 2, 2, 2, 0},
    {1, 2, 3, 4, 0},
    {1, 2, 4, 4, 0},
    {0, 0, 0, 0, 0},
}};

double singleBondLength(int elementI, int elementJ) {
    // Rows count from 0, and the cap sends row 6 to the last entry, 5. Carbon with carbon reads
    // [1][1], 1.5 Å.
    const auto rowOf = [](int element) { return std::min<int>(periodicRow(element), bondLengthRowTable.size() - 1); };
    return bondLengthRowTable[rowOf(elementI)][rowOf(elementJ)];
}

/// A bipyramid looks fourfold along an axial-equatorial pair of bonds.
Axis axisOf(int geometry, double restAngle) {
    switch (geometry) {
    case Geometry::Linear: return Axis::Linear;
    case Geometry::Trigonal: return Axis::Trigonal;
    case Geometry::Tetrahedral: return Axis::Threefold;
    // xBendParams gives this centre 90, 120 or 180 degrees; 90 counts as fourfold and 120 as
    // threefold.
    case Geometry::TrigonalBipyramidal: return restAngle > 85 && restAngle < 95 ? Axis::Fourfold : Axis::Threefold;
    case Geometry::Octahedral: return Axis::Fourfold;
    default: return Axis::None;
    }
}

}  // namespace

// The context and the coordinates are only referred to and must outlive the rules. The classes are
// a copy, which later changes to types or hints do not reach.
XRules::XRules(const FFContext& ctx, std::span<const Vec3> xyz)
    : ctx_(ctx), xyz_(xyz), geometry_(geometryClasses(ctx, xyz)) {}

Stretch XRules::defaultXStretch(int i, int j, int bondType) const {
    if (geometry_[i] == Geometry::LigandPoint || geometry_[j] == Geometry::LigandPoint) {
        // No table length fits a point that is not an atom, so the present distance becomes the
        // rest length. A negative bond type gets the softer constant.
        return {pointDistance(xyz_[i], xyz_[j]), bondType < 0 ? etaBondK : singleBondK};
    }
    // Any type outside the tables counts as single, which also keeps the index in bounds. A double
    // bond between carbons becomes 1.5 * 0.87 = 1.305 Å.
    const int order = bondType >= BondType::Ligand && bondType <= BondType::Aromatic ? bondType : BondType::Single;
    const double single = singleBondLength(ctx_.atomicNumbers[i], ctx_.atomicNumbers[j]);
    return {single * bondOrderLengthFactors[order], singleBondK * bondOrderForceFactors[order]};
}

bool XRules::endsInOwnPoint(const Angle& angle) const {
    const auto isOwnPoint = [&](int end) {
        return geometry_[end] == Geometry::LigandPoint && plainBondType(ctx_, end, angle.j) < BondType::Single;
    };
    return isOwnPoint(angle.i) || isOwnPoint(angle.k);
}

Bend XRules::xBendParams(const Angle& angle) const {
    // A force constant of 0 switches the bend off; the 180 that goes with it has no effect on the
    // energy.
    if (geometry_[angle.i] == Geometry::Unknown || geometry_[angle.k] == Geometry::Unknown || endsInOwnPoint(angle)) {
        return {180, 0};
    }

    constexpr Bend straight{180, 0.08};
    // Measured on demand, since most centres have a fixed angle.
    const auto current = [&] { return currentAngle(xyz_, angle); };
    switch (geometry_[angle.j]) {
    case Geometry::Linear: return straight;
    case Geometry::Trigonal: return {120, 0.02};
    case Geometry::Tetrahedral: return {109.471, 0.02};
    case Geometry::TrigonalBipyramidal: {
        const double theta = current();
        // The present angle chooses the nearest kind of site: 95 degrees rests at 90, 130 at 120
        // and 175 at 180.
        return theta >= 170 ? straight : Bend{theta >= 80 && theta < 100 ? 90.0 : 120.0, 0.05};
    }
    case Geometry::Octahedral: return current() < 170 ? Bend{90, 0.05} : straight;
    case Geometry::LigandPoint: return {current(), 0.16};
    case Geometry::Unknown: {
        // Without the flag a centre of unknown shape is left free. With it the present angle is
        // kept, except that one above 170 is drawn straight with twice the constant.
        if (!(ctx_.keyFlags & KeyFlag::MaintainD0)) return {60, 0};
        const double theta = current();
        return theta <= 170 ? Bend{theta, 0.12} : Bend{180, 0.24};
    }
    default: return {60, 0.005};
    }
}

Twist XRules::xTorsionParams(const Dihedral& path, RestAngles angles) const {
    const auto isFree = [&](int atom) {
        return geometry_[atom] == Geometry::LigandPoint || geometry_[atom] == Geometry::Unknown;
    };
    // Near 180 degrees three atoms of the path are almost in line and the dihedral angle loses its
    // meaning. The default Twist gives no term.
    if (angles.atJ > 175 || angles.atK > 175 || isFree(path.i) || isFree(path.l)) return {};

    const Axis j = axisOf(geometry_[path.j], angles.atJ);
    const Axis k = axisOf(geometry_[path.k], angles.atK);
    // Two trigonal centres count as stiff even across a formally single bond. They get periodicity
    // 2 and 8.0, while two tetrahedral centres on a single bond get 3 and 0.2.
    const bool conjugated = j == Axis::Trigonal && k == Axis::Trigonal;
    const bool stiff = conjugated || plainBondType(ctx_, path.j, path.k) != BondType::Single;
    return {xTorsionPeriodicity[static_cast<int>(j)][static_cast<int>(k)], stiff ? 8.0 : 0.2};
}

}  // namespace qlmin
