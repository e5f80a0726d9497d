// The formats that keep the reports' columns straight.
#include "support/number_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qlmin {
namespace {

using Case = std::pair<double, const char*>;

TEST(NumberFormat, EngineeringNotationKeepsItsWidth) {
    const Case cases[] = {{1234.5, "   1.23e+3"}, {0.05, "  50.00e-3"},     {-12.3, " -12.30   "},
                          {999.9, " 999.90   "},  {1000, "   1.00e+3"},     {0, "   0.0    "},
                          {2e13, "  20.0e+12"},   {1e-98, "  10.0e-99"},    {2e200, " 200.e+198"},
                          {1e305, "   1.e+305"},  {INFINITY, "       inf"}, {NAN, "    nan   "}};
    for (const auto& [value, text] : cases) EXPECT_STREQ(formatEng(2, value).data(), text);
}

TEST(NumberFormat, TenNumbersFitOneMessage) {
    const char* first = fmtNum(1, 1);
    // These calls use two decimals, so if one of them reused the first buffer, 1.00 would show
    // there.
    for (int i = 0; i < 9; ++i) fmtNum(1, 2);
    EXPECT_STREQ(first, "   1.0   ");
}

TEST(NumberFormat, ChargesAppearAsFractions) {
    // A value within rounding of a known fraction takes its form. 0.1 matches none and is printed
    // as a decimal, and -1e-9 loses its sign.
    const Case cases[] = {{-1.00000000001, "  -1"}, {2, "  +2"},   {0.5, " 1/2"},  {-1.0 / 3, "-1/3"},
                          {0.125, " 1/8"},          {0.1, "0.10"}, {-1e-9, "  +0"}};
    for (const auto& [value, text] : cases) EXPECT_STREQ(formatFraction(value).data(), text);
}

TEST(NumberFormat, LongLabelsKeepBothEnds) {
    EXPECT_STREQ(abbreviateLabel("0123456789", 10).data(), "0123456789");
    EXPECT_STREQ(abbreviateLabel("0123456789", 5).data(), "01~89");
    // One place goes to the tilde; of the other three the front gets two.
    EXPECT_STREQ(abbreviateLabel("0123456789", 4).data(), "01~9");
    EXPECT_STREQ(abbreviateLabel("0123456789", 0).data(), "");
}

TEST(NumberFormat, FormulasPutCarbonAndHydrogenFirst) {
    // Carbon and hydrogen are followed by the other symbols in alphabetical order, and atomic
    // number 0 is left out.
    EXPECT_EQ(formatFormula(std::array{11, 7, 1, 17, 6, 0, 35, 6, 17}, 60), "C2 H Br Cl2 N Na");
    EXPECT_EQ(formatFormula(std::array{8, 1, 1}, 60), "H2 O");
    // A size of 5 leaves room for four characters, so Cl Na loses its last letter.
    EXPECT_EQ(formatFormula(std::array{11, 17}, 5), "Cl N");
}

}  // namespace
}  // namespace qlmin
