// What a host is expected to tell the library about its atoms, because elements and bonds do not say it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/structure.h"

namespace app {

/// A code for each entry of `MmMolecule.atomHints`: the MMFF94 type of a free Fe3+ or Cu+ ion, and otherwise what the
/// SYBYL and X force fields need, which MMFF94 ignores: the type of an amide nitrogen, or a geometry class.
std::vector<int32_t> typingHints(const Structure& structure);

}  // namespace app
