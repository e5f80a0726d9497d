// How MDL files spell elements and bond types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

std::string symbolOf(int atomicNumber);
std::optional<int> atomicNumberOf(std::string_view symbol);

int mdlBondType(int libraryType);
/// Nothing for the types that only a query may hold.
std::optional<int> libraryBondType(int mdlType);

}  // namespace app
