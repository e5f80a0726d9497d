// An atom's exposed area, estimated as a product over the neighbours that overlap it (Hasel, Hendrickson and Still,
// Tetrahedron Comput. Methodol. 1, 103, 1988).
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// One atom among its neighbours.
struct AtomSurface {
    double wholeArea;  ///< Å², of the atom alone
    double exposedShare;
    std::span<const Overlap> overlaps;
};

/// Finds the neighbours of one atom after another at one geometry, for which the grid must have been sorted.
class OverlapWalk {
public:
    OverlapWalk(FFContext& ctx, std::span<const Vec3> xyz, double probe);

    /// Valid until the next call. Each atom may be asked for once.
    AtomSurface surfaceOf(int atom);

private:
    void walkBonds(int i);
    void meetThroughBonds(int i, int k, double connectivity);
    void searchGrid(int i);
    void listIfOverlapping(int i, int k, double connectivity);
    double wholeArea(int atom) const;

    const FFContext& ctx_;
    std::span<const SolvationRow> rows_;
    std::span<const Vec3> xyz_;
    double probe_;
    double largestRadius_ = 0;
    CountedVector<Overlap>& overlaps_;
    CountedVector<int>& metBy_;
};

}  // namespace qlmin
