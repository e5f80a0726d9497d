// Writes a temporary file beside the real one and renames it.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace qlmin {
namespace {

namespace fs = std::filesystem;

constexpr int maxLinks = 40;
constexpr int maxTemporaryNames = 100;

/// Unlike the canonical path, this also finds the target of a link that does not exist yet.
fs::path followLinks(fs::path path) {
    for (int link = 0; link < maxLinks; ++link) {
        std::error_code noLink;
        const fs::path target = fs::read_symlink(path, noLink);
        if (noLink) break;
        path = path.parent_path() / target;
    }
    return path;
}

struct TemporaryFile {
    fs::path path;
    int descriptor = -1;
};

/// mkstemp would ignore the umask, and that cannot be read without changing it under the host's other threads.
TemporaryFile createBeside(const fs::path& target, mode_t permissions) {
    TemporaryFile file;
    for (int attempt = 0; attempt < maxTemporaryNames; ++attempt) {
        file.path = target.parent_path() / (".qlmin-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
        file.descriptor = open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (file.descriptor >= 0 || errno != EEXIST) break;
    }
    return file;
}

/// Only a privileged process can give a file away, but any member of its group can keep the group.
bool copyAccess(int descriptor, const struct stat& old) {
    [[maybe_unused]] const bool groupKept =
        fchown(descriptor, old.st_uid, old.st_gid) == 0 || fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0;
    // File systems without permissions refuse to set them.
    return fchmod(descriptor, old.st_mode & ACCESSPERMS) == 0 || errno == EPERM || errno == ENOTSUP;
}

bool writeAll(int descriptor, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(descriptor, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(written);
    }
    return fsync(descriptor) == 0 || errno == EINVAL;
}

}  // namespace

bool isMissingFile(const std::string& path) { return access(path.c_str(), F_OK) != 0 && errno == ENOENT; }

bool replaceFile(const std::string& path, std::string_view contents) {
    if (path.empty()) return false;
    const fs::path target = followLinks(path);
    struct stat old {};
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0)) return false;

    const TemporaryFile file = createBeside(target, exists ? S_IRUSR | S_IWUSR : DEFFILEMODE);
    if (file.descriptor < 0) return false;
    const bool written = (!exists || copyAccess(file.descriptor, old)) && writeAll(file.descriptor, contents);
    const bool closed = close(file.descriptor) == 0;
    if (written && closed && std::rename(file.path.c_str(), target.c_str()) == 0) return true;
    unlink(file.path.c_str());
    return false;
}

}  // namespace qlmin
