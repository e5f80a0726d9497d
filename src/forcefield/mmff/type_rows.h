// The rows of the MMFF94 parameter file that define atom types: SYMB, HDEF, DEF, PROP, VDW and PBCI.
#pragma once

#include "forcefield/mmff/parameters.h"
#include "forcefield/mmff/section_reader.h"

namespace qlmin {

/// Leaves a line of any other section alone.
State readTypeRow(Section section, const char* line, MmffParameters& parameters);

}  // namespace qlmin
