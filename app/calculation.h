// One molecule, from its structure to its result.
#pragma once

#include <csignal>
#include <optional>

#include "app/options.h"
#include "app/structure.h"

namespace app {

struct Outcome {
    bool succeeded = false;
    const char* description = "";
    std::optional<double> energy;  ///< kcal/mol; there is one whenever the structure holds a usable geometry
};

/// Runs what the keywords ask for and moves the structure's atoms to the result. Dynamics end early when a signal
/// handler sets `interrupted`.
Outcome calculate(Structure& structure, const Options& options, const volatile std::sig_atomic_t& interrupted);

}  // namespace app
