// Reading and writing MDL files.
#include <gmock/gmock.h>

#include <sstream>

#include "app/mdl_reader.h"
#include "app/mdl_writer.h"
#include "common/fixtures.h"

namespace qlmin::test {
namespace {

// Tests the MDL reader and writer with one small structure that is also spelled out as V2000 and
// V3000 text. The tests edit that text with replaced, or produce text with written, and compare
// what is read back with the structure. readOne returns the first molecule, and its value() throws
// if there is none, so empty input cannot pass unnoticed.
Structure readOne(const std::string& text) {
    std::istringstream input(text);
    return app::MdlReader(input).next().value();
}

std::string written(const Structure& structure) {
    std::ostringstream output;
    app::writeMdl(output, structure);
    return output.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence changes. If the text to replace is absent, replace throws, so a
    // case cannot quietly run on unedited input.
    return text.replace(text.find(from), from.size(), to);
}

const Structure sample{"sample",
                       {{17, {-1.5, 0, 2.25}, -1}, {0, {0, 1, 0}}, {26, {3, 0, 0}, 3}},
                       {{0, 1, QLMIN_BOND_LIGAND}, {2, 0, QLMIN_BOND_AROMATIC}},
                       {{"note", "two\nlines"}}};

// The atom block codes a charge as 4 minus the number: 5 gives -1 and 1 gives +3. Atom numbers
// count from 1, so the bond "3 1" becomes 2, 0.
const std::string sampleV2000 =
    "sample\r\n\r\n\r\n"
    "  3  2\r\n"
    "   -1.5000    0.0000    2.2500 CL  0  5\r\n"
    "    0.0000    1.0000    0.0000 Du\r\n"
    "    3.0000    0.0000    0.0000 Fe  0  1\r\n"
    "  1  2  0\r\n"
    "  3  1  4\r\n"
    "M  END\r\n"
    ">  <note>  (1)\r\ntwo\r\nlines\r\n\r\n$$$$\r\n";

// The atom numbers are neither consecutive nor ascending, so bonds must be resolved by lookup: 10
// and 30 become 2 and 0. The hyphen continues a line in mid-number, joining "2." and "25" to 2.25.
const std::string sampleV3000 = R"(sample


  0  0  0     0  0            999 V3000
M  V30 BEGIN CTAB
M  V30 COUNTS 3 2 0 0 0
M  V30 BEGIN ATOM
M  V30 30 Cl -1.5 0 2.-
M  V30 25 0 CHG=-1
M  V30 20 * 0 1 0 0
M  V30 10 Fe 3 0 0 0 VAL=1 CHG=3
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 0 30 20
M  V30 2 4 10 30
M  V30 END BOND
M  V30 END CTAB
M  END
> <note>
two
lines
)";

TEST(Mdl, ReadsBothVersionsAlike) {
    EXPECT_EQ(readOne(sampleV2000), sample);
    EXPECT_EQ(readOne(sampleV3000), sample);
}

TEST(Mdl, AChargeListReplacesTheChargesOfTheAtomBlock) {
    const Structure structure = readOne(replaced(sampleV2000, "M  END", "M  CHG  1   3   2\nM  END"));
    // The list names only atom 3, yet the chlorine must also lose its -1.
    EXPECT_EQ(structure.atoms[0].formalCharge, 0);
    EXPECT_EQ(structure.atoms[2].formalCharge, 2);
}

TEST(Mdl, ReadsBackWhatItWroteAtAnySize) {
    Structure many = sample;
    // A thousand atoms overflow the three-digit count of V2000, and -12345.5000 below needs 11
    // characters where a coordinate has 10.
    many.atoms.resize(1000);
    Structure far = sample;
    far.atoms[0].position[0] = -12345.5;
    for (const Structure& structure : {sample, many, far}) EXPECT_EQ(readOne(written(structure)), structure);
    EXPECT_THAT(written(sample), testing::HasSubstr("V2000"));
}

TEST(Mdl, NamesTheLineAndTheReasonAndGoesOn) {
    const std::pair<std::string, const char*> cases[] = {
        {replaced(sampleV2000, "  3  2", "  x  2"), "4: not an MDL counts line: 'x  2'"},
        {replaced(sampleV2000, "2.2500", "   nan"), "5: bad coordinate 'nan'"},
        {replaced(sampleV2000, "Du", "Qq"), "6: bad element 'Qq'"},
        {replaced(sampleV2000, "  1  2  0", "  1  4  0"), "8: bad atom number '4'"},
        {replaced(sampleV2000, "  1  2  0", "  1  1  0"), "8: an atom is bonded to itself"},
        {replaced(sampleV2000, "  3  1  4", "  3  1  8"), "9: bad bond type '8'"},
        {replaced(sampleV2000, "M  END", "M  CHG  2   1   1"), "10: missing atom number"},
        {replaced(sampleV2000, "M  END", "M  END\n\nM  END"), "12: two molecules without $$$$ between them"},
        {"short\n\n\n  1  0\n$$$$\n", "5: the record ends before its last atom"},
        {replaced(sampleV3000, "20 *", "30 *") + "$$$$\n", "10: atom number 30 is used twice"},
        {replaced(sampleV3000, "4 10", "4 11") + "$$$$\n", "15: bad atom number '11'"},
        {replaced(sampleV3000, "TS 3", "TS 4") + "$$$$\n", "18: the atoms and bonds do not match the COUNTS line"},
    };
    for (const auto& [text, complaint] : cases) {
        // An intact record follows the faulty one, to show that reading resumes there. The extra
        // newline at the end must not count as another molecule.
        std::istringstream input(text + sampleV2000 + "\n");
        app::MdlReader reader(input);
        try {
            reader.next();
            ADD_FAILURE() << "accepted in spite of " << complaint;
        } catch (const app::MdlError& error) {
            EXPECT_EQ(std::to_string(error.line()) + ": " + error.what(), complaint);
        }
        EXPECT_EQ(reader.next(), sample);
        EXPECT_FALSE(reader.next());
    }
}

TEST(Mdl, ReadsTheReferenceFiles) {
    SKIP_WITHOUT_VALIDATION_DATA();
    EXPECT_EQ(validationMolecules("mmff94_dative.sdf").size(), 501U);
    EXPECT_EQ(validationMolecules("dhfr.sdf").at(0).atoms.size(), 2489U);
}

}  // namespace
}  // namespace qlmin::test
