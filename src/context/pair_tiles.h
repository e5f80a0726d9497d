// The second derivatives of distant pairs, in a form that is made for multiplying.
//
// The block of a pair is stiffness·d dᵀ + pull·1, and d follows from the positions, so two numbers stand for nine.
// Atoms that are numbered together mostly lie together: a "tile" holds the numbers of one atom with a "group" of
// consecutive atoms, a partner to a lane and zeros for those that are none, and a product needs neither gathering nor
// scattering.
#pragma once

#include <cstddef>
#include <span>

#include "support/lanes.h"
#include "support/pair_list.h"
#include "support/vec3.h"

namespace qlmin {

/// A vector per atom, stored group by group: the x of its atoms, then their y, then their z.
class GroupedVectors {
public:
    GroupedVectors() = default;
    explicit GroupedVectors(std::size_t nAtoms) : values_(3 * AlignedValues::roundUp(nAtoms)) {}

    Vec3 operator[](std::size_t atom) const {
        const double* x = values_.data() + placeOf(atom);
        return {x[0], x[nLanes], x[2 * nLanes]};
    }
    void assign(std::span<const Vec3> vectors) {
        for (std::size_t atom = 0; atom < vectors.size(); ++atom) {
            double* x = values_.data() + placeOf(atom);
            x[0] = vectors[atom].x, x[nLanes] = vectors[atom].y, x[2 * nLanes] = vectors[atom].z;
        }
    }
    void clear() { values_.clear(); }

    Lanes* lanes() { return lanesAt(values_.data()); }
    const Lanes* lanes() const { return lanesAt(values_.data()); }

private:
    static std::size_t placeOf(std::size_t atom) { return atom / nLanes * 3 * nLanes + atom % nLanes; }

    AlignedValues values_;
};

/// The pairs of two lists together, in rows by their lower atom, so that a tile holds the partners from both.
struct PairTiles {
    static constexpr std::size_t valuesPerTile = 2 * nLanes;

    PairTiles() = default;
    /// Either list may be empty; both have the same stride.
    PairTiles(const PairList& first, const PairList& second);

    bool empty() const { return groups.empty(); }
    std::span<const int> groupsOf(std::size_t atom) const {
        return std::span(groups).subspan(rowStart[atom], rowStart[atom + 1] - rowStart[atom]);
    }
    /// Where the stiffness of the k-th pair is kept, counting the first list's pairs and then the second's; its pull
    /// follows `nLanes` later.
    double* valuesOf(std::size_t k) { return values.data() + places[k]; }
    const double* valuesOf(std::size_t k) const { return values.data() + places[k]; }

    CountedVector<int> rowStart;        ///< one more than there are atoms
    CountedVector<int> groups;          ///< by tile
    CountedVector<std::size_t> places;  ///< by pair: in `values`
    AlignedValues values;               ///< by tile: the stiffnesses, then the pulls
    std::size_t secondListStart = 0;    ///< the count of the first list's pairs
};

}  // namespace qlmin
