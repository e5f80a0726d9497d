// Logical file names, and the line reader behind every text file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qlmin {

/// The contents of a file, handed out line by line.
class TextFile {
public:
    explicit TextFile(std::string contents) : contents_(std::move(contents)) {}

    /// The next line, ending in "\n" and valid until the next call; null at the end. CR, LF, CR LF and FF all end a
    /// line, and one of more than `length` - 2 characters comes in pieces.
    const char* getFileLine(int length);
    /// The characters that ended that line in the file, such as "\r\n"; empty for a piece or the file's last line.
    const std::string& lineEnd() const { return lineEnd_; }
    std::size_t fileTell() const { return position_; }
    void seek(std::size_t position) { position_ = position; }

private:
    std::string contents_;
    std::string line_;
    std::string lineEnd_;
    std::size_t position_ = 0;
};

/// The line buffer of the force-field parameter files.
inline constexpr int parameterLineLength = 132;

/// The path of the logical file named by the first word of `descriptor`; empty when there is none.
std::string resolveFileName(std::string_view descriptor);
/// Nothing unless the whole file could be read.
std::optional<TextFile> readTextFile(const std::string& path);
std::optional<TextFile> openFileByDescriptor(std::string_view descriptor);

}  // namespace qlmin
