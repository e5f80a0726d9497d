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

/// What has to be settled before the keywords are read.
struct Provisions {
    int maxConstraints = 0;        ///< room for any implies the keyword CONSTRAIN
    bool propertyArchive = false;  ///< unless NO_PROPARC takes it back
};

/// Gives a record the structure's atoms, bonds and typing hints; returns the state of the first call that failed.
int32_t setStructure(MmMolecule* molecule, const Structure& structure);

/// A record with the atoms, bonds, typing hints and keywords, ready for `checkMmSanity`.
Record makeRecord(const Structure& structure, const std::string& keywords, Provisions provisions = {});

/// Gives the structure the record's coordinates, turned back to the frame in which they were given.
void takeCoordinates(Structure& structure, const MmMolecule& molecule);

}  // namespace app
