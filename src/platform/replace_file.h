// Writing a file so that a reader finds the old contents or the new, never a part of either.
#pragma once

#include <string>
#include <string_view>

namespace qlmin {

/// Whether there is certainly no such file, as opposed to one that cannot be reached.
bool isMissingFile(const std::string& path);

/// Creates or replaces a regular file. Symbolic links to it, its permissions and, where that is allowed, its owner
/// stay; a write-protected file is refused. On failure nothing has changed.
bool replaceFile(const std::string& path, std::string_view contents);

}  // namespace qlmin
