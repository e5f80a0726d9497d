// Reads the MMFF94 parameter file into a value.
#pragma once

#include "forcefield/mmff/parameters.h"
#include "support/files.h"
#include "support/state.h"

namespace qlmin {

enum class SolventSection { None, SasaFg, SasaCt };

/// The keywords that decide what is taken from the file.
struct MmffFileChoice {
    bool mmff94s = false;  ///< rows tagged C94S replace the row before them
    bool extend = false;   ///< read on after $EXTEND
    SolventSection solvent = SolventSection::None;

    bool operator==(const MmffFileChoice&) const = default;
};

enum class UnknownSections { Ignored, Reported };

/// How a reading ended. A bad AROM row is a fault in the rules that type the atoms, not in the parameters.
struct MmffReading {
    State state = State::Success;
    bool inTypingRules = false;
};

/// Fills empty `parameters`, and changes nothing else. Says what is wrong with the first row that it refuses.
MmffReading readMerckParams(TextFile& file, const MmffFileChoice& choice, UnknownSections unknownSections,
                            MmffParameters& parameters);

}  // namespace qlmin
