// The command line of the qlmin program.
#pragma once

#include <span>
#include <string>

namespace app {

struct Options {
    std::string inputPath;
    std::string outputPath;  ///< empty: only the energies are printed
    std::string keywords;
    int dynamicsSteps = 100;
    bool writesArchive = false;
    bool wantsHelp = false;
};

extern const char* const helpText;

/// Throws std::invalid_argument with the reason.
Options parseOptions(std::span<char* const> arguments);

}  // namespace app
