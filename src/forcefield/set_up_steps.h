// What the set-ups say when one of their steps fails.
#pragma once

#include "support/messages.h"
#include "support/state.h"

namespace qlmin {

inline constexpr const char* noRoomForBonds = "Unable to allocate space to read in bond tables\n";
inline constexpr const char* noRoomForVdwTable = "Unable to allocate space for VDW tables\n";
inline constexpr const char* noRoomForAngles = "Unable to allocate space to read in Angle/Oop tables\n";
inline constexpr const char* noRoomForTorsions = "Unable to allocate space to read in Torsion tables\n";
inline constexpr const char* parametersNotFound = "Error finding parameters\n";

/// Passes `state` on, after printing `message` if it is a failure.
inline State explained(State state, const char* message) {
    if (failed(state)) mmPutText(message);
    return state;
}

}  // namespace qlmin
