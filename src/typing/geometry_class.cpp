// Tells an atom's geometry from the angles between its bonds.
#include "typing/geometry_class.h"

#include <algorithm>
#include <cmath>

#include "support/constants.h"

namespace qlmin {
namespace {

// Sorts an atom into a geometry by counting instead of fitting ideal shapes. One pass over the
// pairs of bonds fills a census of near-straight angles, near-right angles and their sum; the
// number of bonds then decides which of these figures matter. Nothing is kept between calls.
struct AngleCensus {
    int linear = 0;
    int right = 0;
    double sum = 0;  ///< degrees
};

/// A vanishing dot product reads as 0°, for a bond of no length and for an exact right angle alike.
double degreesBetween(Vec3 a, Vec3 b) {
    const double dot = vecDot(a, b);
    if (square(dot) < 1e-6) return 0;
    // Rounding can push the quotient just past 1 for parallel bonds, and acos would then return
    // NaN.
    return termDegreesPerRadian * std::acos(std::clamp(dot / (vecLength(a) * vecLength(b)), -1.0, 1.0));
}

AngleCensus surveyAngles(std::span<const Vec3> bonds) {
    AngleCensus census;
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        // Starting at i + 1 takes each pair once, so four bonds give six angles.
        for (std::size_t j = i + 1; j < bonds.size(); ++j) {
            const double angle = degreesBetween(bonds[i], bonds[j]);
            if (angle > 174.5) ++census.linear;
            if (angle > 85 && angle < 95) ++census.right;
            census.sum += angle;
        }
    }
    return census;
}

}  // namespace

int geometryFromBonds(std::span<const Vec3> bonds) {
    const auto [linear, right, sum] = surveyAngles(bonds);
    switch (bonds.size()) {
    case 0: return Geometry::None;
    case 1: return Geometry::Terminal;
    case 2: return linear == 1 ? Geometry::Linear : Geometry::Tetrahedral;
    // Three bonds in a plane sum to 360°, while tetrahedral angles give about 3 × 109.5 = 328.5
    // and fall below the limit.
    case 3: return sum >= 345 && sum <= 375 ? Geometry::Trigonal : Geometry::Tetrahedral;
    case 4:
        if (linear == 1) return Geometry::TrigonalBipyramidal;
        return linear == 2 ? Geometry::Octahedral : Geometry::Tetrahedral;
    case 5:
        // A square pyramid has eight angles near 90° and a trigonal bipyramid six, so seven
        // separates them.
        if (right >= 7 || linear >= 2) return Geometry::Octahedral;
        return linear == 1 ? Geometry::TrigonalBipyramidal : Geometry::Unknown;
    case 6: return linear >= 2 ? Geometry::Octahedral : Geometry::Unknown;
    case 7:
    case 8: return linear == 1 && right > 9 ? Geometry::TrigonalBipyramidal : Geometry::Unknown;
    default: return Geometry::Unknown;
    }
}

}  // namespace qlmin
