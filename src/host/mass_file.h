// The natural masses of the elements.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "support/files.h"
#include "support/state.h"

namespace qlmin {

/// By atomic number, in u; 0 for an element that the file does not give.
using MassTable = std::array<double, 104>;

State parseMassFile(TextFile& file, MassTable& table);

/// Gives each atom its mass from the installed file. Only a dummy atom may go without one.
State readMassFile(std::span<const int32_t> atomicNumbers, std::span<double> masses);

}  // namespace qlmin
