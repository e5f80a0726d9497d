// Where the library's own parameter files are.
#pragma once

#include <string>

namespace qlmin {

/// An absolute path, found from the place of the loaded library, so that an installed tree can be moved.
std::string dataDirectory();

}  // namespace qlmin
