// The files of DUMP_XTRA: the molecule with less and less of its bonding, for testing a host's bond perception.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Writes "input.all", "input.noH", "input.sing", "input.nbnd" and "types" into the current directory.
void writeDebugInputs(const FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
