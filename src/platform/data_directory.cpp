// Finds the file that this code was loaded from, and the data beside it.
#include "platform/data_directory.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace qlmin {
namespace {

namespace fs = std::filesystem;

/// Lines of /proc/self/maps begin "start-end" in hexadecimal.
bool mappingHolds(const std::string& line, std::uintptr_t address) {
    constexpr int hexadecimal = 16;
    const char* last = line.data() + line.size();
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const char* dash = std::from_chars(line.data(), last, start, hexadecimal).ptr;
    if (dash != last) std::from_chars(dash + 1, last, end, hexadecimal);
    return start <= address && address < end;
}

/// The loader remembers a library by the name that it was opened with, which may be relative to a working directory
/// that the host has since left. The kernel knows the real path, so the loader is only asked when /proc is missing.
fs::path moduleFile() {
    const auto address = reinterpret_cast<std::uintptr_t>(&dataDirectory);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && mappingHolds(line, address)) return line.substr(path);
    }
    Dl_info module{};
    if (dladdr(reinterpret_cast<void*>(&dataDirectory), &module) == 0 || module.dli_fname == nullptr) return {};
    std::error_code error;
    return fs::canonical(module.dli_fname, error);
}

}  // namespace

std::string dataDirectory() {
    static const fs::path moduleDirectory = moduleFile().parent_path();
    if (moduleDirectory.empty()) return {};
    const fs::path inBuildTree = moduleDirectory / "../share/qlmin";
    std::error_code error;
    const bool built = fs::is_directory(inBuildTree, error);
    return (built ? inBuildTree : moduleDirectory / QLMIN_DATA_FROM_LIBDIR).lexically_normal();
}

}  // namespace qlmin
