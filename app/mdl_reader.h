// Reads MDL molfiles and SD files, V2000 and V3000 (Dalby et al., J. Chem. Inf. Comput. Sci. 32, 244 (1992)).
//
// "Du" or "*" is a dummy atom, and bond type 0 ties one to the atoms that it stands for as a ligand point.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/structure.h"

namespace app {

class MdlError : public std::runtime_error {
public:
    MdlError(long line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
    /// Counted from 1.
    long line() const { return line_; }

private:
    long line_;
};

class MdlReader {
public:
    explicit MdlReader(std::istream& input) : input_(input) {}

    /// The next record; nothing at the end. A bad record throws MdlError and is passed over, so reading can go on.
    std::optional<Structure> next();

private:
    std::istream& input_;
    long linesRead_ = 0;
};

}  // namespace app
