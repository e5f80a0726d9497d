// Reading and writing the text of a property archive.
#include "host/archive/prop_archive.h"

#include <gmock/gmock.h>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The writer puts a line of four spaces after the header. Text that starts with this is already in
// that form and can come back unchanged.
const std::string top = "header\n    \n";
// Placed behind the entry under test, it shows that reading went on at the right line.
const std::string lastEntry = "PROP STRING LAST = \"kept\"\n";

PropArchive parsed(const std::string& text) {
    TextFile file(text);
    return readPropArchive(file);
}

std::string rewritten(const std::string& text) { return formatPropArchive(parsed(text)); }
std::string everyEntry() { return sourceFile("tests/host/archive/every_entry.cvproparc"); }

TEST(PropArchive, ReadsEveryKindOfEntryAndWritesItFromItsValues) {
    PropArchive archive = parsed(everyEntry());
    const PropertyList& list = archive.properties;
    ASSERT_EQ(list.size(), 12U);
    EXPECT_THAT(list[0].values, ElementsAre(1.25, -0.5, 1e-5));
    EXPECT_THAT(list[2].texts, ElementsAre("A1", "B2u"));
    EXPECT_EQ(list[2].vecLen, 13U);
    EXPECT_THAT(std::span(list[2].values).first(4), ElementsAre(-120.5, 0.1, -10.2, 100.3));
    EXPECT_EQ(list[3].pairs.at(1).partner, 12);
    EXPECT_THAT(list[10].texts, ElementsAre("END", "say \"hi\"", "", "back\\"));

    // Without its source text a node can only be written from the parsed values, so equality now
    // proves that parsing lost nothing.
    for (PropNode& node : archive.properties) node.source.clear();
    EXPECT_EQ(formatPropArchive(archive), everyEntry());
}

// The input mixes line ends, a Fortran exponent (1.5D+01 is 15), an unquoted word, numbers spread
// over several lines and a last line without an end. All of it comes out in the one layout, with
// the line end of the header.
TEST(PropArchive, BringsLooseEntriesIntoTheStandardForm) {
    EXPECT_EQ(rewritten("header\r\nPROP VALUE E = 1.5D+01\r\nPROP STRING S = word\nPROP VALUE V 3 BEGIN\n1\n\n2 3\n"
                        "NPA\n1d0"),
              "header\r\n    \r\n"
              "PROP  VALUE E =       15.000000\r\nPROP STRING S = \"word\"\r\nPROP  VALUE V 3 BEGIN\r\n"
              "        1.0000000       2.0000000       3.0000000 \r\nEND\r\nNPA\r\n          1.0000000\r\n");
}

TEST(PropArchive, WritesEveryLineWithTheLineEndOfItsFirst) {
    const struct {
        const char* first;
        const char* rest;  ///< a form feed breaks a page, not every line
    } ends[] = {{"\r\n", "\r\n"}, {"\r", "\r"}, {"\n", "\n"}, {"\f", "\n"}};
    for (const auto& [first, rest] : ends) {
        EXPECT_EQ(rewritten(std::string(" Other Archive 1.0") + first + "PROP VALUE E = 1\n"),
                  std::string(" Other Archive 1.0") + first + "    " + rest + "PROP  VALUE E =       1.0000000" + rest);
    }
    // A header without any line end gets a newline, followed by the line of spaces.
    EXPECT_EQ(rewritten("header"), top);
    // Without a header, the one that is added ends like the first entry's line.
    EXPECT_EQ(rewritten("PROP VALUE E = 1\r\n"),
              " Calvoro Properties Archive 6.0.12\r\n    \r\nPROP  VALUE E =       1.0000000\r\n");
}

TEST(PropArchive, ComesBackWholeInCrLf) {
    std::string crLf;
    for (const char c : everyEntry()) {
        if (c == '\n') crLf += '\r';
        crLf += c;
    }
    EXPECT_EQ(rewritten(crLf), crLf);
    EXPECT_EQ(rewritten(everyEntry()), everyEntry());
}

// These entries hold something that parsed values or the standard layout cannot reproduce, so they
// must come back character for character. For example, the layout has eight significant digits,
// and -76.0267987172 would shrink to -76.026799.
TEST(PropArchive, KeepsWhatTheStandardFormWouldLose) {
    std::string manyNumbers;
    // Each number takes 15 characters with its space, so the row is 1500 characters long and tests
    // that no line length is assumed.
    for (int count = 0; count < 100; ++count) manyNumbers += " 0.123456789012";
    const std::vector<std::string> entries = {
        "PROP VALUE E = -76.0267987172\n",
        "PROP VALUE E = 1.5 kcal/mol\n",
        "PROP VALUE ODD 5 BEGIN\n NaN -1.#IND ******** Infinity 1.0-100\nEND\n",
        "MULLIKEN\n nan 0.5\n",
        "PROP VALUE WIDE BYATOM BEGIN\n" + manyNumbers + "\nEND\n",
        "PROP STRING " + std::string(300, 'N') + " = \"" + std::string(3000, 't') + "\"\n",
        "PROP STRING LONG 1 BEGIN\n\"" + std::string(3000, 't') + "\"\nEND\n",
        "PROP STRING PAIRS BYBOND 1 BEGIN\n 1 2 \"labelled\"\nEND\n",
        "AVIBFREQ\n1\n100.123 A\n0.123456 0.2 0.3\n",
        "PROP MATRIX M 2 BEGIN\n 1 2\nEND\n",
        "QUADRUPOLE\n 1 2 3\n",
    };
    for (const std::string& entry : entries) EXPECT_EQ(rewritten(top + entry + lastEntry), top + entry + lastEntry);

    const std::string longHeader = std::string(2000, 'h') + "\n    \n";
    EXPECT_EQ(rewritten(longHeader + lastEntry), longHeader + lastEntry);
}

TEST(PropArchive, WarnsOfADamagedEntryAndReadsOn) {
    // Each damaged entry is dropped with a warning, and the entry after it must survive even where
    // END is missing. In the sixth case 65536 x 65536 is 2^32, a product that wraps to 0 in 32
    // bits. In the last, the line where a count should stand is already the next entry.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PROP VALUE X -3 BEGIN\n1\nEND\n", "WARNING: bad value count in proparc\n  > PROP VALUE X -3 BEGIN\n\n"},
        {"PROP STRING X 2000000000 BEGIN\n\"a\"\nEND\n", "WARNING: bad value count in proparc\n"},
        {"PROP VALUE X 99999999999 BEGIN\n1\n", "WARNING: bad value count in proparc\n"},
        {"PROP VALUE X BYBOND 1\n1 2 3\nEND\n", "WARNING: bad count in BYBOND line of proparc\n"},
        {"PROP VALUE X BYATOM -2 BEGIN\n1\nEND\n", "WARNING: bad vector length in proparc (-2)\n"},
        {"PROP VALUE X 65536 65536 BEGIN\n1\nEND\n", "WARNING: bad vector length in proparc (65536)\n"},
        {"VIBFREQ\n2000000000\n1.0 A\n", "proparc error: Error reading modes in 'VIBFREQ'\n --> '2000000000\n'\n"},
        {"VIBFREQ\n", "proparc error: Error reading modes in 'VIBFREQ'\n"},
    };
    CapturedOutput output;
    for (const auto& [entry, warning] : cases) {
        EXPECT_EQ(rewritten(top + entry + lastEntry), top + lastEntry);
        // Taking the output empties it, so each warning is compared with the text of its own case.
        EXPECT_THAT(output.take(), StartsWith(warning));
    }
    // A bad row costs only itself: the row with atom -1 is reported, and the value of the second
    // row is kept.
    EXPECT_THAT(parsed(top + "PROP VALUE X BYBOND 2 BEGIN\n-1 2 3.0\n1 2 4.0\nEND\n").properties.at(0).values,
                ElementsAre(4.0));
    EXPECT_EQ(output.take(), "error reading start of byPair row\n  >  -1 2 3.0\n\n");
}

TEST(PropArchive, NeverLetsADamagedFileSwallowAnEntryAddedToIt) {
    // The fixed seed makes the same 500 damaged files in each run, and a failure prints the text
    // that caused it.
    std::mt19937 random(3);
    const std::string whole = everyEntry();
    for (int trial = 0; trial < 500; ++trial) {
        std::string text = whole.substr(0, 1 + random() % whole.size());
        // The literal has ten characters and a terminating zero, so % 11 also puts in zero bytes.
        // Quotes, backslashes and line ends are among the choices because they can open or close a
        // text.
        for (int change = 0; change < 8; ++change) text[random() % text.size()] = " \n\"\\-.09E*"[random() % 11];
        PropArchive archive = parsed(text);
        setProp(archive.properties, {.propName = "ADDED", .values = {42}});
        // An entry left open by the damage, with a missing END or quote, would take in the added
        // one on the next reading. ADDED must therefore still come last and hold 42.
        ASSERT_THAT(parsed(formatPropArchive(archive)).properties.back().values, ElementsAre(42)) << text;
    }
}

}  // namespace
}  // namespace qlmin::test
