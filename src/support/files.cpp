// From a logical file name to a path, and from a path to lines.
#include "support/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/data_directory.h"
#include "platform/process.h"
#include "support/messages.h"
#include "support/text.h"

namespace qlmin {
namespace {

// Turns a logical file name into a path, reads the whole file at that path into memory and hands
// it out line by line. The first word of a descriptor is looked up in one fixed table, whose entry
// says whether the path is built from the job path on the host's command line or from an
// installation directory. The reader works on its own copy of the contents, so the file is closed
// before the first line is taken. A failure comes back as an empty path or an empty optional,
// except for running out of memory, which is thrown.
enum class Location { Job, Installation };

struct FileDescriptor {
    // Compared as it stands with an upper-cased word, so an entry has to be written in upper case
    // to be found.
    std::string_view descriptor;
    std::string_view name;  ///< of a job file, what follows the job's base path
    Location location;
};

// Job names are glued to the base path without a separator: with the base "/tmp/run", "OUT"
// becomes "/tmp/run.txt".
constexpr auto fileDescriptorTable = std::to_array<FileDescriptor>({
    {"INPUT", ".cvinput", Location::Job},
    {"OUT", ".txt", Location::Job},
    {"VOUT", ".verbose", Location::Job},
    {"LOG", ".log", Location::Job},
    {"VOUT2", ".log2", Location::Job},
    {"ARCHIVE", ".cvarchive", Location::Job},
    {"INFO", "._*.cvgraphic", Location::Job},
    {"PREVARC", ".cvprevarc", Location::Job},
    {"PROPARC", ".cvproparc", Location::Job},
    {"TMPPARC", ".cvoldprop", Location::Job},
    {"QCINPUT", ".in", Location::Job},
    {"FCHK", ".fchk", Location::Job},
    {"FCHK2", ".fchk_tmp", Location::Job},
    {"TMPGIN", "_g.cvinput", Location::Job},
    {"QCGRAD", "_g.xyz", Location::Job},
    {"VKGRAD", "_g.vk", Location::Job},
    {"PREFS", "preferences", Location::Job},
    {"BONDLEN", "bondlengths", Location::Installation},
    {"MMFF94", "MMFF94.cvp", Location::Installation},
    {"SYBYL", "SYBYL.cvp", Location::Installation},
    {"CHARMM", "CHARMM.cvp", Location::Job},
    {"MASS", "MASS.cvp", Location::Installation},
    {"MNDO", "MNDO.cvp", Location::Installation},
    {"PM3", "PM3.cvp", Location::Installation},
    {"AM1", "AM1.cvp", Location::Installation},
    {"MNDOD", "MNDOD.cvp", Location::Installation},
    {"PM3D", "PM3D.cvp", Location::Installation},
    {"DFT99", "DFT99.cvp", Location::Installation},
    {"TSDB", "ts.DB", Location::Job},
    {"BASE", "", Location::Job},
});

bool isRegularFile(const std::string& path) {
    // With an error code to fill, a path that cannot be examined counts as no regular file instead
    // of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

/// What follows "*PATH*" on the host's command line, up to a "?", with "*" standing for a blank.
std::string getJobPath() {
    constexpr std::string_view marker = "*PATH*";
    const std::string line = commandLine();
    const std::size_t markerAt = line.find(marker);
    if (markerAt == std::string::npos) return {};
    std::string path = line.substr(markerAt + marker.size());
    path.resize(std::min(path.find('?'), path.size()));
    std::ranges::replace(path, '*', ' ');
    return path;
}

/// Empty without a base.
std::string joined(std::string base, std::string_view separator, std::string_view name) {
    if (!base.empty()) base.append(separator).append(name);
    return base;
}

/// The directory of an installation file. One beside the host's executable hides the library's own.
std::string getInstallDir(std::string_view name) {
    const std::string hostDirectory = executableDirectory();
    // An unknown host directory gives an empty path, which is no regular file, so the choice falls
    // on the data directory.
    return isRegularFile(joined(hostDirectory, "/", name)) ? hostDirectory : dataDirectory();
}

bool endsLine(char c) { return c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

const char* TextFile::getFileLine(int length) {
    if (position_ >= contents_.size()) return nullptr;
    // At least one character is offered, so even a tiny `length` makes progress. A `length` of 132
    // gives pieces of up to 130 characters.
    const std::string_view room = std::string_view(contents_).substr(position_, std::max(length - 2, 1));
    line_.assign(room.begin(), std::ranges::find_if(room, endsLine));
    position_ += line_.size();
    lineEnd_.clear();
    // A line that exactly fills the room has its end just behind it. Taking that end here keeps
    // the next call from returning a blank line.
    if (position_ < contents_.size() && endsLine(contents_[position_])) {
        lineEnd_ += contents_[position_];
        const bool carriageReturn = contents_[position_++] == '\r';
        if (carriageReturn && position_ < contents_.size() && contents_[position_] == '\n') lineEnd_ += '\n';
        // All LFs directly behind a CR are passed over, so "a\r\n\n\nb" gives two lines, while
        // `lineEnd_` records "\r\n" at most.
        if (carriageReturn) position_ = std::min(contents_.find_first_not_of('\n', position_), contents_.size());
    }
    std::ranges::replace(line_, '\0', ' ');  // it would hide the rest of the line
    line_ += '\n';
    return line_.c_str();
}

std::string resolveFileName(std::string_view descriptor) {
    const std::string word = upperCase(descriptor.substr(0, descriptor.find(' ')));
    const auto* file = std::ranges::find(fileDescriptorTable, word, &FileDescriptor::descriptor);
    if (file == fileDescriptorTable.end()) {
        mmPrintf("WARNING: Illegal file descriptor '%s'\n", word.c_str());
        return {};
    }
    // Without a job path the result stays empty, rather than becoming a bare suffix such as
    // ".txt".
    if (file->location == Location::Job) return joined(getJobPath(), "", file->name);
    return joined(getInstallDir(file->name), "/", file->name);
}

std::optional<TextFile> readTextFile(const std::string& path) {
    std::error_code error;  // also set for a directory or a device, which has no size
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (file == nullptr && errno == ENOMEM) throw std::bad_alloc();  // a missing file would start a fall-back
    if (file == nullptr) return std::nullopt;
    std::string contents(size, '\0');
    // A file that shrank after its size was taken reads short and is refused. An empty file
    // passes, as 0 equals 0.
    if (std::fread(contents.data(), 1, contents.size(), file.get()) != contents.size()) return std::nullopt;
    return TextFile(std::move(contents));
}

std::optional<TextFile> openFileByDescriptor(std::string_view descriptor) {
    const std::string path = resolveFileName(descriptor);
    // A path of a single character is treated like the empty one that an unknown descriptor gives.
    return path.size() > 1 ? readTextFile(path) : std::nullopt;
}

}  // namespace qlmin
