// Writes SD records.
#pragma once

#include <ostream>

#include "app/structure.h"

namespace app {

/// As V2000 where the structure fits its columns, else as V3000.
void writeMdl(std::ostream& output, const Structure& structure);

}  // namespace app
