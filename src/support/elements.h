// Element symbols and classes. `isMetal` is in the public header.
#pragma once

#include <string_view>

#include "qlmin.h"

namespace qlmin {

/// The atomic numbers that rules name.
struct Element {
    enum : int {
        Dummy = 0,
        H = 1,
        Li = 3,
        B = 5,
        C = 6,
        N = 7,
        O = 8,
        F = 9,
        Ne = 10,
        Na = 11,
        Mg = 12,
        Al = 13,
        Si = 14,
        P = 15,
        S = 16,
        Cl = 17,
        Ar = 18,
        K = 19,
        Ca = 20,
        Fe = 26,
        Cu = 29,
        Zn = 30,
        As = 33,
        Se = 34,
        Br = 35,
        Te = 52,
        I = 53,
    };
};

inline constexpr int maxAtomicNumber = 109;

/// The entry of `elementSymbols`: "Du" for 0, "?" outside the table.
const char* elementSymbol(int atomicNumber);
/// 0 when the text is no symbol. Case does not matter.
int elementFromSymbol(std::string_view symbol);
/// 0 for hydrogen and helium, 1 for lithium to neon, and so on up to 6.
int periodicRow(int atomicNumber);
bool isNobleGas(int atomicNumber);
bool isHalogen(int atomicNumber);

}  // namespace qlmin
