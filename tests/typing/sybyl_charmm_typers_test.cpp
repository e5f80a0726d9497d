// The SYBYL and CHARMM typers, and the vocabulary of SYBYL types.
#include <gmock/gmock.h>

#include <limits>

#include "typing/rule_notation.h"
#include "typing/sybyl_types.h"
#include "typing/typed.h"

namespace qlmin::test {
namespace {

using namespace notation;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(SybylTyper, TypesByBondOrders) {
    Typed acetamide(molecule("acetamide"));
    EXPECT_EQ(acetamide.sybyl().nOutsideSet, 0);
    // The comparison ignores the atom order. Only the symbol of atom 0 is tied to its place, with
    // the blank that pads it to four characters.
    EXPECT_THAT(acetamide.context().typing.atomTypes, testing::UnorderedElementsAre(1, 2, 9, 28, 13, 13, 13, 13, 13));
    EXPECT_EQ(acetamide.symbol(0), "C.3 ");
}

TEST(SybylTyper, TheHintCodeDecidesBetweenTheTrivalentNitrogens) {
    // The codes 5 and 28 name nitrogen types and are taken as they are. A code of -4 also leads to
    // 5, while -3 and 1, which is a carbon type, lead to 19.
    for (const auto& [hint, type] : {std::pair(-4, 5), {5, 5}, {28, 28}, {1, 19}, {-3, 19}}) {
        Typed ammonia(molecule("ammonia"));
        ammonia->atomHints[0] = hint;
        ammonia.sybyl();
        EXPECT_EQ(ammonia.type(0), type) << hint;
    }
}

TEST(SybylTyper, OtherAtomsGetXTypesAndDummiesTheLigandPointClass) {
    Typed complex(star(Fe, Element::Dummy, {{0, 0, 1.7}, {0, 0, -1.7}}));
    EXPECT_EQ(complex.sybyl().nOutsideSet, 0);
    // Iron gets a number above OtherElement, and both dummies get the class -7. Neither counts as
    // outside the set.
    EXPECT_THAT(complex.context().typing.atomTypes, ElementsAre(testing::Gt(SybylType::OtherElement), -7, -7));
    EXPECT_EQ(complex.symbol(0), "Fe.2_");
}

TEST(SybylTypes, DefaultsAndLabelsHoldForAnyNumber) {
    std::array<int32_t, 4> hints{0, 0, 0, 9};
    // Only hints of 0 are filled in, so the 9 of the oxygen stays. Atomic number 0 has no default
    // and keeps its 0.
    defaultAtomTypes(DefaultTypes::ForSybyl, hints, std::array{Cl, 54, 0, O});
    EXPECT_THAT(hints, ElementsAre(15, 32, 0, 9));

    EXPECT_STREQ(sybylTypeLabel(19, N).data(), "N.pl3");
    EXPECT_STREQ(sybylTypeLabel(-50, N).data(), "N.D0");
    EXPECT_STREQ(sybylTypeLabel(-7, 0).data(), "Lig_");
    // The smallest int has no positive counterpart, so its label is an edge case. The digits
    // appear without the sign and are cut to fit.
    EXPECT_STREQ(sybylTypeLabel(std::numeric_limits<int>::min(), C).data(), "C.21474");
    EXPECT_EQ(sybylStericNumber(-60), 0);
    // The expected distance is the sum of the two radii, 1.7 for carbon and 1.98 for iodine.
    // Element 1000 below must still yield a radius, 2.62.
    EXPECT_DOUBLE_EQ(defaultXVdw(C, I, 4, 1).rStar, 1.7 + 1.98);
    EXPECT_DOUBLE_EQ(defaultXVdw(86, 1000, 1, 1).rStar, 2.3 + 2.62);
}

TEST(CharmmTyper, TypesHeavyAtomsAndThenTheirHydrogens) {
    Typed ethanol(molecule("ethanol"));
    ASSERT_EQ(ethanol.charmm().state, State::Success);
    // The hydrogens depend on the heavy atom that they are bonded to: three of type 7 on the
    // methyl, two of type 6 on the next carbon and one of type 4 on the oxygen.
    EXPECT_THAT(ethanol.context().typing.atomTypes, ElementsAre(23, 22, 65, 7, 7, 7, 6, 6, 4));
    EXPECT_THAT(ethanol.charges(), testing::Each(0.0));
}

TEST(CharmmTyper, AMethineNeedsAHintOrAFileRow) {
    const Structure methine =
        sketch({C, H, O, O, O, H, H, H}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {2, 5}, {3, 6}, {4, 7}});
    CapturedOutput output;
    Typed plain(methine);
    const TypingResult untyped = plain.charmm();
    // An atom without a type is no failure. It is counted in nOutsideSet and keeps type 0, so
    // callers have to check both results.
    EXPECT_EQ(untyped.state, State::Success);
    EXPECT_EQ(untyped.nOutsideSet, 1);
    EXPECT_EQ(plain.type(0), 0);
    EXPECT_THAT(output.text(), testing::Not(HasSubstr("X-type")));

    Typed hinted(methine);
    hinted.hint(0, "21");
    ASSERT_EQ(hinted.charmm().state, State::Success);
    EXPECT_EQ(hinted.symbol(0), "CTL1");
    // CHARMM hints work by number. The name of the same type makes the run fail.
    hinted.hint(0, "CTL1");
    EXPECT_EQ(hinted.charmm().state, State::SetupFailed);

    Typed extended(methine);
    // The added row gives the carbon type 21 under another name. Its hydrogen still becomes HAL1,
    // since that choice rests on the type and not on the symbol.
    ASSERT_EQ(extended.charmm({RuleSet::Charmm, {rule("CX", 21, C, single(H, O, O, O))}}).state, State::Success);
    EXPECT_EQ(extended.symbol(1), "HAL1");
}

TEST(CharmmTyper, TakesNoXTypeThatAnEarlierMoleculeLeft) {
    Typed argon(sketch({Element::Ar}));
    // Both runs use the same record, so the X-type from this one could leak into the next, which
    // must report argon as untyped.
    argon.sybyl();
    EXPECT_EQ(argon.charmm().nOutsideSet, 1);
    EXPECT_EQ(argon.type(0), 0);
}

}  // namespace
}  // namespace qlmin::test
