// The periodic table.
#include "support/elements.h"

#include <gtest/gtest.h>

namespace qlmin {
namespace {

// Looks symbols and numbers up in both directions and tests isMetal at the edges of its ranges.
// Letter case is ignored, so CL gives 17, but a trailing space is not, and a symbol that is not
// found gives 0.
TEST(Elements, SymbolsStandAtTheirAtomicNumbers) {
    const std::pair<const char*, int> landmarks[] = {{"h", 1},   {"CL", 17}, {"Kr", 36},  {"Xe", 54},  {"Lu", 71},
                                                     {"Rn", 86}, {"U", 92},  {"Rf", 104}, {"Ha", 105}, {"Hs", 0},
                                                     {"Cl ", 0}, {"Xx", 0},  {"", 0}};
    for (const auto& [symbol, number] : landmarks) EXPECT_EQ(elementFromSymbol(symbol), number) << symbol;
    for (int number = 1; number <= 104; ++number) EXPECT_EQ(elementFromSymbol(elementSymbol(number)), number);
    EXPECT_STREQ(elementSymbol(maxAtomicNumber), "Mt");
    EXPECT_STREQ(elementSymbol(-1), "?");
}

TEST(Elements, TheLightestMetalsDoNotCountAsMetals) {
    // Adjacent numbers mark the edges: 12 counts and 11 does not, 13 counts and 14 does not.
    for (const int number : {12, 13, 19, 32, 37, 51, 55, 84, 87}) EXPECT_EQ(isMetal(number), 1) << number;
    for (const int number : {0, 3, 4, 11, 14, 18, 33, 52, 85, 86}) EXPECT_EQ(isMetal(number), 0) << number;
}

}  // namespace
}  // namespace qlmin
