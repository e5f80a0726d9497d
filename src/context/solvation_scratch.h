// The work arrays of the solvation models. They only grow, so that evaluations soon stop allocating.
#pragma once

#include <utility>

#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

struct Sphere {
    Vec3 centre;
    double radius = 0;
};

/// The part of the unit sphere that a neighbour covers: the points v with v·axis > c.
struct Cap {
    Vec3 axis;
    double c = 0, s = 0;  ///< cosine and sine of the angular radius
    bool nested = false;  ///< inside another cap, and so of no account
    int firstCrossing = 0, nCrossings = 0;
};

/// A corner of the exposed surface, where the rims of two caps cross.
struct RimVertex {
    Vec3 point;
    int previous = -1;  ///< the start of the buried arc that ends here
};

/// A vertex as one of its two rims meets it, going anticlockwise about the cap's axis.
struct RimMark {
    int cap = 0;
    int vertex = 0;
    bool dives = false;  ///< the rim goes under the other cap here, rather than coming out
    double angle = 0;
};

struct ExposedAreaScratch {
    CountedVector<Cap> caps;
    CountedVector<std::pair<int, int>> crossings;  ///< caps whose rims cross, both ways round, sorted
    CountedVector<RimVertex> vertices;
    CountedVector<RimMark> marks;
};

/// A neighbour whose sphere overlaps that of the atom being evaluated.
struct Overlap {
    int atom = 0;
    Vec3 d;  ///< from the neighbour to the atom
    double r = 0;
    double f = 1, fSlope = 0, fCurvature = 0;  ///< the share of the area that it leaves, and its derivatives in r
    double others = 1;                         ///< the product of the other neighbours' shares
};

struct SolvationScratch {
    CountedVector<Overlap> overlaps;
    CountedVector<int> metBy;  ///< per atom, the last atom whose walk along the bonds came to it
    CountedVector<Sphere> spheres;
    CountedVector<int> chargedAtoms;
    ExposedAreaScratch exposedArea;
};

}  // namespace qlmin
