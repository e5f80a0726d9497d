// What a file may leave out that the library cannot tell was meant.
#pragma once

#include "app/structure.h"

namespace app {

/// The atoms whose bonds add up to less than the lowest valence of their element and charge: hydrogens that the file
/// leaves to be understood. An aromatic bond counts one and a half.
int atomsShortOfBonds(const Structure& structure);

}  // namespace app
