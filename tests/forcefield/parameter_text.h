// Variants of the project's parameter files.
#pragma once

#include <stdexcept>
#include <string>

#include "common/fixtures.h"

namespace qlmin::test {

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t position = text.find(from);
    if (position == std::string::npos) throw std::logic_error("no '" + from + "' to replace");
    return text.replace(position, from.size(), to);
}

inline std::string sybylFile() { return sourceFile("data/SYBYL.cvp"); }
inline std::string charmmFile() { return sourceFile("examples/CHARMM.cvp"); }

/// A job that has the example CHARMM file, or the one given.
struct CharmmJob : ScratchJob {
    explicit CharmmJob(const std::string& contents = charmmFile()) { rewrite(contents); }
    void rewrite(const std::string& contents) const { write("jobCHARMM.cvp", contents); }
};

}  // namespace qlmin::test
