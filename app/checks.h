// What a file may leave out that the library cannot tell was meant.
#pragma once

#include "app/structure.h"

namespace app {

/// How many atoms have bonds that add up to less than the lowest valence of their element and charge, as when a file
/// leaves its hydrogens to be understood. An aromatic bond counts one and a half.
int atomsShortOfBonds(const Structure& structure);

}  // namespace app
