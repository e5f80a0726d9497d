// The host as the library sees it in a test: its output callback, its command line and its folder.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "common/fixtures.h"
#include "platform/process.h"

namespace qlmin {
namespace {

// Both fixtures nest: the innermost one counts.
constinit test::CapturedOutput* currentCapture = nullptr;
constinit const test::ScratchJob* currentJob = nullptr;

std::string contentsOf(const std::filesystem::path& path) {
    std::ostringstream contents;
    contents << std::ifstream(path, std::ios::binary).rdbuf();
    return contents.str();
}

}  // namespace

// With these two defined here, the linker never takes the real ones out of the engine's archive.
std::string commandLine() { return currentJob != nullptr ? currentJob->commandLine : "host"; }
std::string executableDirectory() { return currentJob != nullptr ? currentJob->path("").parent_path() : ""; }

namespace test {

CapturedOutput::CapturedOutput() : outer_(std::exchange(currentCapture, this)) {
    MMSetOutputCB([](const char* text) { currentCapture->text_ += text; });
}

CapturedOutput::~CapturedOutput() {
    currentCapture = outer_;
    if (outer_ == nullptr) MMSetOutputCB(nullptr);
}

std::string CapturedOutput::take() { return std::exchange(text_, {}); }

ScratchJob::ScratchJob() : outer_(currentJob) {
    std::string pattern = std::filesystem::temp_directory_path() / "qlmin-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    directory_ = pattern;
    commandLine = "host *PATH*" + path("job").string();
    currentJob = this;
}

ScratchJob::~ScratchJob() {
    currentJob = outer_;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

void ScratchJob::write(const std::string& fileName, const std::string& contents) const {
    std::ofstream(path(fileName), std::ios::binary) << contents;
}

std::string ScratchJob::read(const std::string& fileName) const { return contentsOf(path(fileName)); }

std::string sourceFile(const std::string& relativePath) { return contentsOf(QLMIN_SOURCE_DIR "/" + relativePath); }

}  // namespace test
}  // namespace qlmin
