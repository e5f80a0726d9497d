// The names by which a CHARMM parameter file refers to atom types.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "context/atom_typing.h"

namespace qlmin {

/// Type numbers run from 1 to one below this.
inline constexpr int charmmTypeLimit = 300;

constexpr bool isCharmmTypeNumber(int type) { return type > 0 && type < charmmTypeLimit; }

class CharmmDict {
public:
    /// Starts with the names of the built-in typing rules.
    CharmmDict();

    /// A name keeps its first number, and a number its first name.
    void addCharmmName(const TypeName& name, int type);
    std::optional<int> findCharmmName(std::string_view name) const;
    /// Empty for a number without a name.
    const char* nameOf(int type) const { return isCharmmTypeNumber(type) ? names_[type].data() : ""; }

private:
    std::array<TypeName, charmmTypeLimit> names_{};
};

}  // namespace qlmin
