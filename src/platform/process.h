// What the operating system knows about the host's process.
#pragma once

#include <string>

namespace qlmin {

/// The arguments joined by blanks; empty when they cannot be had.
std::string commandLine();
/// The directory of the host's executable; empty when unknown.
std::string executableDirectory();

}  // namespace qlmin
