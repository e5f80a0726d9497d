// From a structure to the library's molecule record, and back.
#pragma once

#include <memory>
#include <string>

#include "app/structure.h"
#include "qlmin.h"

namespace app {

struct Record {
    std::unique_ptr<MmMolecule, decltype(&freeMmMolecule)> molecule{nullptr, freeMmMolecule};
    int32_t state = QLMIN_SUCCESS;  ///< of the first call that failed
};

/// A record with the atoms, bonds, typing hints and keywords, ready for `checkMmSanity`. Room for constraints implies
/// the keyword CONSTRAIN.
Record makeRecord(const Structure& structure, const std::string& keywords, int maxConstraints = 0);

/// Gives the structure the record's coordinates, turned back to the frame in which they were given.
void takeCoordinates(Structure& structure, const MmMolecule& molecule);

}  // namespace app
