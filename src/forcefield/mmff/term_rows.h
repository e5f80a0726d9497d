// The rows of the MMFF94 parameter file that give terms their constants.
#pragma once

#include "forcefield/mmff/parameter_file.h"
#include "forcefield/mmff/section_reader.h"

namespace qlmin {

/// The second pass over the file: fills the row tables and the line counts.
State readTermRows(TextFile& file, const ParamFileIndex& index, const MmffFileChoice& choice,
                   MmffParameters& parameters);

}  // namespace qlmin
