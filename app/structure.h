// A molecule as a file describes it.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct Atom {
    int atomicNumber = 0;
    std::array<double, 3> position{};
    int formalCharge = 0;
    bool operator==(const Atom&) const = default;
};

struct Bond {
    int from = 0, to = 0;  ///< counted from 0
    int type = 1;          ///< QLMIN_BOND_...
    bool operator==(const Bond&) const = default;
};

struct Structure {
    std::string name;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    std::vector<std::pair<std::string, std::string>> fields;  ///< the data items of an SD record
    bool drawnFlat = false;                                   ///< the file says that its coordinates are 2D
    bool operator==(const Structure&) const = default;
};

}  // namespace app
