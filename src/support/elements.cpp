// The periodic table, as far as the library needs it.
#include "support/elements.h"

#include <algorithm>
#include <array>

#include "support/text.h"

namespace qlmin {
namespace {

// clang-format off
constexpr std::array<const char*, 116> elementSymbols{
    "Du",
    "H", "He",
    "Li", "Be", "B", "C", "N", "O", "F", "Ne",
    "Na", "Mg", "Al", "Si", "P", "S", "Cl", "Ar",
    "K", "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I", "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
    "Lu", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn",
    "Fr", "Ra", "Ac", "Th", "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No",
    "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt",
    "109", "110", "111", "112", "113", "114"};
// clang-format on

/// Parameter files know element 105 as hahnium, and none after it; so an atom type may be called HS or SG.
constexpr int hahnium = 105;

}  // namespace

const char* elementSymbol(int atomicNumber) {
    return atomicNumber >= 0 && atomicNumber < std::ssize(elementSymbols) ? elementSymbols[atomicNumber] : "?";
}

int elementFromSymbol(std::string_view symbol) {
    for (int atomicNumber = Element::H; atomicNumber < hahnium; ++atomicNumber) {
        if (strCaseCmp(symbol, elementSymbols[atomicNumber]) == 0) return atomicNumber;
    }
    return strCaseCmp(symbol, "Ha") == 0 ? hahnium : 0;
}

int periodicRow(int atomicNumber) {
    constexpr std::array lastOfRow{2, 10, 18, 36, 54, 86};
    return static_cast<int>(std::ranges::lower_bound(lastOfRow, atomicNumber) - lastOfRow.begin());
}

bool isNobleGas(int atomicNumber) {
    return std::ranges::binary_search(std::array{2, 10, 18, 36, 54, 86, 118}, atomicNumber);
}

bool isHalogen(int atomicNumber) { return std::ranges::binary_search(std::array{9, 17, 35, 53, 85}, atomicNumber); }

}  // namespace qlmin

int32_t isMetal(int32_t atomicNumber) {
    const auto within = [=](int first, int last) { return atomicNumber >= first && atomicNumber <= last; };
    // Mg and Al, K to Ge, Rb to Sb, Cs to Po, and Fr onwards.
    return within(12, 13) || within(19, 32) || within(37, 51) || within(55, 84) || atomicNumber >= 87 ? 1 : 0;
}
