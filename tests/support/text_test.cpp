// Reading and writing numbers, in any locale.
#include "support/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "common/fixtures.h"
#include "support/messages.h"

namespace qlmin::test {
namespace {

// Checks how numbers are read and written and how text is compared, mostly at the edges of what is
// accepted. The tests work on small literals and share no objects. The locale test also switches
// the decimal point of the whole process to a comma, so it has to put the C locale back before it
// ends.
TEST(Scanner, ReadsFieldsUntilOneFails) {
    int integer = 0;
    int untouched = 7;
    double real = 0;
    std::string_view word;
    Scanner scanner(" \t+12.5e1x -3 y");
    EXPECT_EQ(scanner.read(real, word, integer, untouched), 3);
    EXPECT_EQ(std::tuple(real, word, integer, untouched), std::tuple(125.0, "x", -3, 7));
    EXPECT_EQ(scanner.rest(), "y");
}

TEST(Scanner, RefusesWhatDoesNotFit) {
    int integer = 0;
    double real = 1;
    // One past either end of a 32-bit int must fail instead of wrapping, and so must a number too
    // long for 64 bits.
    for (const char* text : {"", "+", "+-1", "- 1", "2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_FALSE(Scanner(text).next(integer)) << text;
    }
    for (const char* text : {"", ".", "--1", "nan", "-INF", "1e999"}) EXPECT_FALSE(Scanner(text).next(real)) << text;
    EXPECT_TRUE(Scanner("-2147483648").next(integer));
    // A number too small for a double is accepted as 0, unlike one too large; real starts at 1, so
    // the 0 shows that it was written.
    EXPECT_TRUE(Scanner("1e-999").next(real));
    EXPECT_EQ(real, 0);
}

TEST(Scanner, ReadsCNotationOnlyWhenAsked) {
    // A leading 0 means octal, so -010 is -8; in 0xg no hex digit follows, and the 0 alone is
    // read.
    for (const auto& [text, expected] : {std::pair{"0x1F", 31}, {"-010", -8}, {"10", 10}, {"0xg", 0}}) {
        int value = -1;
        EXPECT_TRUE(Scanner(text).nextCInteger(value));
        EXPECT_EQ(value, expected) << text;
    }
    int value = 0;
    Scanner("010").next(value);
    EXPECT_EQ(value, 10);
}

TEST(Text, ComparesWithoutCase) {
    EXPECT_EQ(strCaseCmp("C.ar", "c.AR"), 0);
    EXPECT_LT(strCaseCmp("N", "n2"), 0);
    EXPECT_GT(strCaseCmp("b", "A"), 0);
    EXPECT_EQ(strNCaseCmp("ENDBEND", "end", 3), 0);
    EXPECT_FALSE(startsWithNoCase("EN", "END"));
}

TEST(Text, IsFormattedAtAnyLength) {
    for (const int width : {255, 256, 5000}) EXPECT_EQ(formatText("%*d", width, 1), std::string(width - 1, ' ') + "1");
}

/// Compiles a locale with a decimal comma, since few machines have one installed.
bool useDecimalComma(const ScratchJob& folder) {
    folder.write("charmap", "<escape_char> /\nCHARMAP\n<U002C> /x2c\nEND CHARMAP\n");
    folder.write("source", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    const std::string command = "cd " + folder.path("").string() + " && localedef -c -f ./charmap -i ./source ./comma";
    // It complains of the categories that are missing, and writes the one that is there.
    [[maybe_unused]] const int status = std::system((command + " 2>/dev/null").c_str());
    // The C library looks at LOCPATH while it loads the locale, so the variable can go right
    // after.
    setenv("LOCPATH", folder.path("").c_str(), 1);
    const bool loaded = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    unsetenv("LOCPATH");
    return loaded;
}

TEST(Text, IgnoresTheHostsLocaleAndLeavesItAlone) {
    const ScratchJob folder;
    if (!useDecimalComma(folder)) GTEST_SKIP() << "localedef is not available";
    const CapturedOutput output;
    double value = 0;
    mmPrintf("%.1f", 1.5);
    Scanner("2.5").next(value);
    EXPECT_EQ(output.text() + formatText(" %.1f", value), "1.5 2.5");
    // Proves that the comma is still in force; without it the check above could pass in a plain C
    // locale.
    EXPECT_EQ(std::to_string(0.5), "0,500000");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace qlmin::test
