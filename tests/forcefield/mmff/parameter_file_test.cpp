// The format of the MMFF94 parameter file, and what becomes of a malformed one.
#include "forcefield/mmff/parameter_file.h"

#include <gmock/gmock.h>

#include <memory>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;

std::string section(const std::string& name, const std::string& rows) {
    // Every row in `rows` has to bring its own newline, or $END would be glued to the last one.
    return "$BEGIN " + name + "\n" + rows + "$END\n";
}

class MmffParameterFile : public testing::Test {
protected:
    // Parses into a fresh set of parameters each time, so nothing from an earlier call in the same
    // test can satisfy a later check. Unknown sections are set to be reported, which makes their
    // names part of the captured output.
    State read(const std::string& text, MmffFileChoice choice = {}) {
        TextFile file(text);
        parameters = std::make_unique<MmffParameters>();
        return readMerckParams(file, choice, UnknownSections::Reported, *parameters).state;
    }

    CapturedOutput output;
    std::unique_ptr<MmffParameters> parameters;
};

TEST_F(MmffParameterFile, TheInstalledFileReadsWithoutAWord) {
    for (const SolventSection solvent : {SolventSection::None, SolventSection::SasaFg, SolventSection::SasaCt}) {
        // Solvation rows are kept only for the model that was asked for; without one the table
        // stays empty although the file has such sections.
        ASSERT_EQ(read(sourceFile("data/MMFF94.cvp"), {.solvent = solvent}), State::Success);
        EXPECT_EQ(parameters->solventRowTable.empty(), solvent == SolventSection::None);
    }
    EXPECT_EQ(parameters->highestType, 99);
    EXPECT_EQ(output.text(), "");
}

TEST_F(MmffParameterFile, RefusesABadRowAndQuotesIt) {
    struct Case {
        std::string name, goodRows, badRow, complaint;
    };
    const auto unparsed = [](const std::string& name) { return "Couldn't parse line in " + name + " section.\n>> "; };
    // The text is shared by the OOP and the TOR rows below.
    const std::string duplicate = "Duplicate Entry In MMFF94 Torsion Section.\n>> ";
    // The good rows set the scene for the bad one: an order or a duplicate can only be wrong after
    // a row that was accepted. The two CX rows of DEF mark the limit, since type 299 passes and
    // 300 is refused. BOND has a blank line before its bad row, which must be skipped.
    const std::vector<Case> cases{
        {"SYMB", "", "CX 1 6", "cannot parse template in template\n>> "},
        {"HDEF", "", "HX -300 6 4", "Type number '300' is too large. Max is 300\n>>"},
        {"SYMB", "", "MX 1 26 1 0 0 0 1 26 0 1 0", "  Type may not have quad-bonds && ligand bonds\n>> "},
        {"DEF", "CX 299 1 1 1 0\n", "CX 300 1 1 1 0", "Type number '300' is too large.  Max is 300\n>>"},
        {"DEF", "", "CX 1 1 1 1", "cannot parse template in DEF section\n>> "},
        {"DEF", "", "CX -1 1 1 1 0", "cannot parse template in DEF section\n>> "},
        {"DEF", "", "CX 1 1 1 301 0", "cannot parse template in DEF section\n>> "},
        {"PROP", "", "1 6 4 4 0 0 0 0", "cannot parse template PROP section\n>> "},
        {"PROP", "", "1 110 4 4 0 0 0 0 0", "cannot parse template PROP section\n>> "},
        {"VDW", "", "1 -1.05 2.49 3.89 1.282", "cannot parse template in VDW section\n>> "},
        {"PBCI", "", "0 1 nan 0", "cannot parse template in PBCI section\n>> "},
        {"AROM", "", "C* CB 6", unparsed("AROM")},
        {"BOND", "\n", "0 1 1 4.2", unparsed("BOND")},
        {"BOND", "", "0 0 1 4.2 1.5", unparsed("BOND")},
        {"BOND", "0 1 2 4.2 1.5\n", "0 1 1 4.2 1.5", "Bond entries in paramater file must be in order.\n>> "},
        {"BNDK", "", "", unparsed("BNDK")},
        {"CHG", "0 2 2 0\n", "0 1 3 0.1", "Charge entries in paramater file must be in order.\n>> "},
        {"ANG", "", "0 1 2000000000 1 0.8 109", unparsed("ANG")},
        {"STBN", "0 2 1 2 0.2 0.2\n", "0 1 1 2 0.2 0.2", "Angle types must be in ascending order.\n>> "},
        {"DFSB", "0 1 0 0.15\n", "0 1 1", unparsed("DFSB")},
        {"OOP", "0 3 0 0 0.1\n", "0 2 0 0 0.1", "OOP types must be in ascending order.\n>> "},
        {"OOP", "0 3 0 0 0.1\n", "0 3 0 0 0.2", duplicate},
        {"TOR", "", "0 1 1 1 1 0.1 0.2", unparsed("TOR")},
        {"TOR", "", "0 1 1 0 1 0.1 0.2 0.3", "Torsions must be in ascending order.\n>> "},
        {"TOR", "0 1 1 1 1 0 0 0\n", "0 1 1 1 1 0.1 0.2 0.3 C95", duplicate},
        {"SASA_FG", "", "-6 * 1.7 1.5", unparsed("SOLVENT")},
    };
    for (const Case& bad : cases) {
        // The solvent is chosen for the sake of the SASA_FG case; its section would be passed over
        // otherwise, as the SASA_CT one is in the next test.
        EXPECT_EQ(read(section(bad.name, bad.goodRows + bad.badRow + "\n"), {.solvent = SolventSection::SasaFg}),
                  State::SetupFailed);
        // The whole output is compared, so a bad row gives one complaint and the row itself, and
        // reading stops there. take() clears it for the next case.
        EXPECT_EQ(output.take(), bad.complaint + bad.badRow + "\n\n");
    }
}

TEST_F(MmffParameterFile, BodiesFormOneTableInWhichTheEarliestRowWins) {
    // A row outside any section, a name in lower case, a note after an asterisk, a carriage return
    // and a stray $ line are all tolerated. The SASA_CT body is unreadable but harmless, as no
    // solvent model is chosen.
    std::string text = "0 9 9 stray\n" + section("bond", "* note\n0 2 2 1.0 1.1\r\n$OTHER\n") +
                       section("SASA_CT", "?\n") + section("NEWS", "?\n") +
                       section("BOND", "0 1 1 2.0 1.2\n0 2 2 3.0 1.3\n");
    for (int type = 1; type <= 6; ++type) text += section("DEF", "X " + std::to_string(type) + " 7 8 9 0\n");
    ASSERT_EQ(read(text), State::Success);

    EXPECT_EQ(parameters->bondRowTable.find({1, 1})->kb, 2.0);
    EXPECT_EQ(parameters->bondRowTable.find({2, 2})->kb, 1.0);
    // Counts rows read, not rows kept: 1 from the first body and 2 from the second, with the
    // dropped duplicate included.
    EXPECT_EQ(parameters->lineCounts.bond, 3);
    EXPECT_THAT(parameters->types[6].equiv, ElementsAre(7, 8, 9, 0));
    const std::string tooMany = "Too many (4) seperate 'DEF' sections\n";
    // Six DEF bodies give two complaints, one each for the fifth and the sixth. They are read all
    // the same, as type 6 shows.
    EXPECT_EQ(output.text(), "unexpected section 'NEWS' in MMFF94.cvp\n" + tooMany + tooMany);
}

TEST_F(MmffParameterFile, KeywordsChooseTheExtensionsAndTheVariantRows) {
    // Each C94S row has the same key as the row before it. It is no duplicate: one of the two is
    // picked by the variant, so the table has a single entry either way. Sections after $EXTEND
    // count only when the extensions are wanted.
    const std::string text = section("OOP", "0 10 0 0 -0.02\n0 10 0 0 0.015 C94S\n") +
                             section("TOR", "0 5 1 10 3 1 2 3\n0 5 1 10 3 4 5 6 C94S\n") + "$EXTEND\n" +
                             section("CHG", "0 1 2 0.1\n");
    for (const bool chosen : {false, true}) {
        ASSERT_EQ(read(text, {.mmff94s = chosen, .extend = chosen}), State::Success);
        ASSERT_EQ(parameters->oopRowTable.size(), 1U);
        EXPECT_EQ(parameters->oopRowTable[0].koop, chosen ? 0.015 : -0.02);
        // Looked up from the other end, 3-10-1-5 for a row stored as 5-1-10-3, so the search must
        // not depend on the direction of the torsion.
        EXPECT_EQ(*findTorsionRow(*parameters, 0, 3, 10, 1, 5), (chosen ? TorsionRow{4, 5, 6} : TorsionRow{1, 2, 3}));
        EXPECT_EQ(parameters->chargeRowTable.find({1, 2}) != nullptr, chosen);
    }
}

TEST_F(MmffParameterFile, APropertyRowMayEndInAMarkAChargeAndAGeometry) {
    struct Case {
        std::string ending;
        ChargeMark mark;
        double charge;
        int geometry;
        std::string complaint;
    };
    // All three parts are optional. A sign is a mark only when it stands alone: "-1.0" is a
    // charge. An exclamation mark ends the row, so the x5 behind it is ignored. A bad mark or
    // charge draws a complaint, but the rest of the row still counts and the read succeeds.
    for (const Case& row : std::vector<Case>{
             {"+ 0.5 x5", ChargeMark::Plus, 0.5, 5, ""},
             {"1", ChargeMark::None, 1, 0, ""},
             {"* x6", ChargeMark::Star, 0, 6, ""},
             {"-1.0 ! x5", ChargeMark::None, -1, 0, ""},
             {"? 2", ChargeMark::None, 2, 0, "cannot parse charge dative bond '?' in PROP section"},
             {"- one x4", ChargeMark::Minus, 0, 4, "cannot parse charge in PROP section"},
         }) {
        SCOPED_TRACE(row.ending);
        ASSERT_EQ(read(section("PROP", "120 26 6 6 0 0 0 0 0 " + row.ending + "\n")), State::Success);
        EXPECT_EQ(parameters->types[120].chargeMark, row.mark);
        EXPECT_EQ(parameters->types[120].formalCharge, row.charge);
        EXPECT_EQ(parameters->types[120].geometry, row.geometry);
        // Only the first line is compared. With no output find() returns npos, and substr() then
        // gives the empty string that the good rows expect.
        EXPECT_EQ(output.text().substr(0, output.text().find('\n')), row.complaint);
        output.take();
    }
}

TEST_F(MmffParameterFile, ARuleListsItsNeighboursByKindOfBond) {
    // Numbers may be hexadecimal or octal: 0x78 is 7 · 16 + 8 = 120, and 010 is 8. The minus sign
    // of the type becomes the priority, and the name is cut to 8 characters.
    ASSERT_EQ(read(section("SYMB", "LONGSYMBOL -0x78 15 -3  -3 6 0  1 010  x5\n")), State::Success);
    const TypeRule& rule = parameters->rules.general.at(0);
    EXPECT_STREQ(rule.name.data(), "LONGSYMB");
    EXPECT_EQ(rule.type, 120);
    EXPECT_EQ(rule.priority, -1);
    EXPECT_EQ(rule.pattern.singles.count, -3);
    // The array is 6 followed by eight zeros, so unused places must be zero.
    EXPECT_EQ(rule.pattern.singles.specs, (std::array<int, 9>{6}));
    EXPECT_EQ(rule.pattern.doubles.specs, (std::array<int, 9>{8}));
    EXPECT_EQ(rule.pattern.geometry, 5);
    EXPECT_EQ(parameters->types[120].aspec, 15);
}

}  // namespace
}  // namespace qlmin::test
