// How an operation ended.
#pragma once

#include <cstdint>

#include "qlmin.h"

namespace qlmin {

// Gives the codes of the host's header a type of their own, which no plain number turns into
// without a cast; code() casts a state back to the host's number, without a table.
enum class State : int32_t {
    Unsupported = QLMIN_UNSUPPORTED,
    Success = QLMIN_SUCCESS,
    BadInput = QLMIN_BAD_INPUT,
    NotConverged = QLMIN_NOT_CONVERGED,
    BadKeyword = QLMIN_BAD_KEYWORD,
    MissingParameters = QLMIN_MISSING_PARAMETERS,
    SetupFailed = QLMIN_SETUP_FAILED,
    OutOfMemory = QLMIN_OUT_OF_MEMORY,
    EnergyTooHigh = QLMIN_ENERGY_TOO_HIGH,
    HostAborted = QLMIN_HOST_ABORTED,
    MethodUnavailable = QLMIN_METHOD_UNAVAILABLE,
    FactorisationFailed = QLMIN_FACTORISATION_FAILED,
};

// Unsupported and NotConverged count as failures too.
constexpr bool failed(State state) { return state != State::Success; }

/// The number that the host sees.
constexpr int32_t code(State state) { return static_cast<int32_t>(state); }

}  // namespace qlmin
