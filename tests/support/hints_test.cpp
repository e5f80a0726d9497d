// Typing hints, from the host's text to an atom's code.
#include <gmock/gmock.h>

#include <array>
#include <string>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;

// Enters hints through addHint or FFHINT keywords and compares the atoms' codes and the table of
// texts. A type number n becomes -(1000 + n), and entry k of the table, counted from 1, becomes
// -(2000 + k). With keywords the order matters: setMmKeys has to read the hints before cleanHints
// can match them to labels and write the codes.
class Hints : public testing::Test {
protected:
    void add(int atom, std::string text) {
        EXPECT_EQ(
            addHint(atom, text.data(), &water->hintTable, &water->hintCount, &water->hintCapacity, water->atomHints),
            QLMIN_SUCCESS);
    }
    std::vector<int32_t> codes() const { return {water->atomHints, water->atomHints + 3}; }
    std::vector<std::string> entries() const {
        std::vector<std::string> texts;
        for (int k = 0; k < water->hintCount; ++k) texts.emplace_back(getHintStr(k, water->hintTable));
        return texts;
    }

    TestMolecule water{molecule("water"), ""};
};

TEST_F(Hints, NumbersAreTypesAndAllElseIsAName) {
    // Without its quotes 12 is a type and takes no entry, so -12 becomes the first name in the
    // table.
    add(0, "\"12\"");
    add(1, "-12");
    add(2, "1001");  // as a type, its code would point at the first entry
    EXPECT_THAT(codes(), ElementsAre(-1012, -2001, -2002));
    EXPECT_THAT(entries(), ElementsAre("-12", "1001"));
}

TEST_F(Hints, TheTableGrowsAndCutsLongTexts) {
    // Atom -1 is no place in atomHints; the test looks at the table alone, which ends with 26
    // entries.
    for (char letter = 'a'; letter <= 'z'; ++letter) add(-1, std::string(40, letter));
    EXPECT_EQ(entries().front(), std::string(31, 'a'));
    EXPECT_EQ(entries().back(), std::string(31, 'z'));
    EXPECT_EQ(water->hintCapacity, 30);
}

TEST_F(Hints, FindTheirAtomsByLabel) {
    // The 1 marks atoms that no hint reaches. The second atom keeps it, since a single tilde does
    // not separate a label from its hint.
    std::fill_n(water->atomHints, 3, 1);
    ASSERT_EQ(setMmKeys(water.get(), "FFHINT=H2~7 ffhint=o1~~oh2 FFHINT=H3~~31 FFHINT=H~~5"), QLMIN_SUCCESS);
    cleanHints(3, water->atomHints, water->atomLabels, water->labelWidth, water->hintTable, water->hintCount);
    EXPECT_THAT(codes(), ElementsAre(-2002, 1, -1031));
    // A matched hint keeps the part after the tildes, even a number. H matches no whole label, and
    // its entry keeps the label instead.
    EXPECT_THAT(entries(), ElementsAre("H2~7", "OH2", "31", "H"));
}

TEST_F(Hints, ReachLabelsWithLowerCaseThroughTheUpperCasedKeywords) {
    std::fill_n(water->atomHints, 3, 1);
    const std::array<std::string, 3> labels{"Fe1", "Cl2", "h3"};  // as a host or the default labels write them
    for (int atom = 0; atom < 3; ++atom) {
        char* row = water->atomLabels + atom * water->labelWidth;
        // std::string::copy writes no terminating zero, so the row is cleared first and its last
        // character left free.
        std::fill_n(row, water->labelWidth, '\0');
        labels[atom].copy(row, water->labelWidth - 1);
    }
    ASSERT_EQ(setMmKeys(water.get(), "FFHINT=Fe1~~FE2+ FFHINT=cl2~~40 FFHINT=H3~~HW"), QLMIN_SUCCESS);
    cleanHints(3, water->atomHints, water->atomLabels, water->labelWidth, water->hintTable, water->hintCount);
    // The number 40 still occupies the second entry, so HW is the third and its code is -2003.
    EXPECT_THAT(codes(), ElementsAre(-2001, -1040, -2003));
    EXPECT_THAT(entries(), ElementsAre("FE2+", "40", "HW"));
}

}  // namespace
}  // namespace qlmin::test
