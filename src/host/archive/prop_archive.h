// The property archive: a text file that the programs of a job share, each adding its results to the others'.
#pragma once

#include <string>

#include "support/files.h"
#include "support/property_list.h"

namespace qlmin {

struct PropArchive {
    std::string header = " Calvoro Properties Archive 6.0.12\n";
    /// What ends every line after the header: CR LF or CR where the file's first line ended so, else LF.
    std::string lineEnd = "\n";
    PropertyList properties;
};

/// Every block is measured by its own lines, since it may describe other atoms than this molecule's. A damaged entry
/// is reported and left out. A word that stands for a number and is not a finite one becomes NaN.
PropArchive readPropArchive(TextFile& file);

/// An entry that was read from a file keeps its own lines wherever the standard form would say less than they do.
std::string formatPropArchive(const PropArchive& archive);

}  // namespace qlmin
