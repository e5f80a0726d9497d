// How the bonds of an atom are arranged.
#pragma once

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

}  // namespace qlmin
