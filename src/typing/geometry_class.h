// How the bonds of an atom are arranged.
#pragma once

#include <array>
#include <span>

#include "support/vec3.h"

namespace qlmin {

struct Geometry {
    enum : int {
        None = 0,
        Terminal = 1,
        Linear = 2,
        Trigonal = 3,
        Tetrahedral = 4,  ///< also bent and pyramidal
        TrigonalBipyramidal = 5,
        Octahedral = 6,
        LigandPoint = 7,
        Unknown = 50,  ///< "D0"
    };
};

/// The vectors from an atom to its neighbours. Ten already make the geometry unknown, so further ones are dropped.
class BondVectors {
public:
    void add(Vec3 bond) {
        if (count_ < vectors_.size()) vectors_[count_++] = bond;
    }
    std::span<const Vec3> all() const { return std::span(vectors_).first(count_); }

private:
    std::array<Vec3, 10> vectors_;
    std::size_t count_ = 0;
};

int geometryFromBonds(std::span<const Vec3> bonds);

}  // namespace qlmin
