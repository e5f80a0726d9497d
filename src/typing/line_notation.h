// A line notation of the typed molecule, in the manner of SMILES (Weininger, J. Chem. Inf. Comput. Sci. 28, 31, 1988).
#pragma once

#include <string>

#include "typing/typing_run.h"

namespace qlmin {

/// The code of the atoms that can be reached from `start`. One of more than 511 characters is cut and ends in "...".
std::string writeSmileCode(Entries entries, int start);

/// In a diagnostic run, prints the code of every fragment and stores the last as the property "SMILE_CV".
State reportLineNotation(const TypingRun& run);

}  // namespace qlmin
