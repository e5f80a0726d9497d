// The element symbols are the library's own, taken from its default labels.
#include "app/mdl_codes.h"

#include <array>
#include <map>

#include "qlmin.h"

namespace app {
namespace {

// Translates element symbols and bond types between MDL files and the library. The table for
// reading symbols is made by running symbolOf over all elements up to this one, so both directions
// agree.
constexpr int lastElement = 109;
constexpr int mdlAromatic = 4;

}  // namespace

std::string symbolOf(int atomicNumber) {
    std::array<char, 32> label{};
    const int length = load_old_fashion_label1(label.data(), atomicNumber, 0);
    return {label.data(), label.data() + length - 1};  // without the id, a single digit
}

std::optional<int> atomicNumberOf(std::string_view symbol) {
    static const auto elements = [] {
        // emplace leaves a key that is already there, so these three spellings win over any equal
        // label from the loop.
        std::map<std::string, int, std::less<>> table{{"*", 0}, {"D", 1}, {"T", 1}};
        for (int element = 0; element <= lastElement; ++element) table.emplace(symbolOf(element), element);
        return table;
    }();
    std::string usual(symbol);
    // Only the second of two letters is lowered: CL becomes Cl, while cl stays as it is and is not
    // found.
    if (usual.size() == 2 && usual[1] >= 'A' && usual[1] <= 'Z') usual[1] += 'a' - 'A';  // some programs write CL
    const auto found = elements.find(usual);
    return found != elements.end() ? std::optional(found->second) : std::nullopt;
}

int mdlBondType(int libraryType) { return libraryType == QLMIN_BOND_AROMATIC ? mdlAromatic : libraryType; }

std::optional<int> libraryBondType(int mdlType) {
    if (mdlType == mdlAromatic) return QLMIN_BOND_AROMATIC;
    // From ligand to triple both sides use the same numbers; only aromatic differs.
    return mdlType >= QLMIN_BOND_LIGAND && mdlType <= QLMIN_BOND_TRIPLE ? std::optional(mdlType) : std::nullopt;
}

}  // namespace app
