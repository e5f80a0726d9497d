// The small steps that the set-ups share, and what they say when a step fails.
#pragma once

#include "context/ff_context.h"
#include "support/messages.h"
#include "support/state.h"

namespace qlmin {

inline constexpr const char* noRoomForBonds = "Unable to allocate space to read in bond tables\n";
inline constexpr const char* noRoomForBondRows = "Unable to allocate space to read in bond type data\n";
inline constexpr const char* noRoomForVdwTable = "Unable to allocate space for VDW tables\n";
inline constexpr const char* noRoomForAngles = "Unable to allocate space to read in Angle/Oop tables\n";
inline constexpr const char* noRoomForTorsions = "Unable to allocate space to read in Torsion tables\n";
inline constexpr const char* typesNotAssigned = "Error in assigning types\n";
inline constexpr const char* parametersNotFound = "Error finding parameters\n";

/// Passes `state` on, after printing `message` if it is a failure.
inline State explained(State state, const char* message) {
    if (failed(state)) mmPutText(message);
    return state;
}

inline State clearFormalCharges(FFContext& ctx) {
    return guardAllocation("Unable to create memory for Merck Charges\n",
                           [&] { ctx.typing.formalCharges.assign(ctx.nAtoms, 0); });
}

}  // namespace qlmin
