// The host's process, as /proc describes it. The tests link their own versions of these two functions in place of this
// file, so it must define nothing else.
#include "platform/process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qlmin {

std::string commandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string line(std::istreambuf_iterator<char>(file), {});
    if (line.ends_with('\0')) line.pop_back();
    std::ranges::replace(line, '\0', ' ');
    return line;
}

std::string executableDirectory() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace qlmin
