// Making, filling and checking a molecule record.
#include "host/molecule.h"

#include <gmock/gmock.h>

#include <array>
#include <climits>
#include <functional>

#include "common/fixtures.h"
#include "support/molecule_view.h"

namespace qlmin::test {
namespace {

constexpr double origin[3] = {};

app::Record create(int maxAtoms, int maxConstraints, const char* keywords) {
    app::Record record;
    record.molecule.reset(createMmMolecule(maxAtoms, maxConstraints, keywords, &record.state));
    return record;
}

TEST(Molecule, IsCreatedWithTheRoomThatItsKeywordsAskFor) {
    const struct {
        int maxAtoms, maxConstraints;
        const char* keywords;
        std::tuple<int, int, int> stateAndRoom;
    } cases[] = {
        {10, 5, nullptr, {0, 10, 0}},      {10, 5, "ADD_H2", {0, 36, 0}}, {10, 5, "THAW", {0, 10, 5}},
        {10, 0, "FOO", {4, 10, 0}},        {0, 0, "", {0, 0, 0}},         {46340, 0, "", {0, 46340, 0}},
        {46341, 0, "", {12, 0, 0}},        {-1, 0, "ADD_H1", {12, 0, 0}}, {INT_MAX, 0, "ADD_H1", {12, 0, 0}},
        {10, -1, "CONSTRAIN", {12, 0, 0}},
    };
    // The limit on atoms lies where the square of the count leaves a 32-bit int: 46340 squared is
    // 2,147,395,600 and fits, 46341 squared is 2,147,488,281 and does not. Five constraints asked
    // for get no room under a null keyword string, but room for five under THAW.
    for (const auto& [maxAtoms, maxConstraints, keywords, expected] : cases) {
        const auto [record, state] = create(maxAtoms, maxConstraints, keywords);
        EXPECT_EQ(std::tuple(state, record->maxAtoms, record->maxConstraints), expected) << maxAtoms;
        EXPECT_EQ(record->maxCycles, 250);
        // A record refused at creation still exists but has no room, so both calls must cope with
        // that. The bond from atom 1 to itself must not spoil a good record, whose check still
        // gives the state of its creation, 4 for FOO.
        setMmAtom(record.get(), 1, 6, "", 0, origin, 0);
        setMmBond(record.get(), 1, 1, 1);
        EXPECT_EQ(checkMmSanity(record.get()), record->maxAtoms > 0 ? state : QLMIN_BAD_INPUT);
    }
}

TEST(Molecule, FitsItsCycleLimitToItsCapacity) {
    for (const auto& [keywords, cycles] : {std::pair{"OPT", 600}, {"BUILDER_PARENT", 5400}, {"OPTCYCLE=9", 9}}) {
        const app::Record record = create(100, 0, "");
        setMmKeys(record.molecule.get(), keywords);
        EXPECT_EQ(record.molecule->maxCycles, cycles);
    }
}

TEST(Molecule, KeepsLabelsAndFreezingUnlessToldOtherwise) {
    const auto [record, state] = create(12, 0, "");
    // Atom ids count from 1 and the arrays from 0, so atom 12 is entry 11. The expectations build
    // on one another, because each call meets the label and flag left by the one before.
    const auto set = [m = record.get()](const char* label, int moveFlag) {
        setMmAtom(m, 12, 17, label, 0, origin, moveFlag);
        return std::string(atomLabel(*m, 11)) + " " + std::to_string(m->movable[11]);
    };
    EXPECT_EQ(set(nullptr, 0), "Cl12 1");
    // The label of 45 characters is cut to 31 by keeping 15 from each end around a tilde. A move
    // flag of 1 is stored as 0, and the flag of 0 in the next call leaves that value alone.
    EXPECT_EQ(set("the chlorine at the far end of the side chain", 1), "the chlorine at~ the side chain 0");
    EXPECT_EQ(set("mine", 0), "mine 0");
    EXPECT_EQ(set(nullptr, 7), "mine 7");
    EXPECT_EQ(set("", 0), "Cl12 7");
}

TEST(Molecule, IsLeftAsItWasByABadAtom) {
    const auto [record, state] = create(2, 0, "PRINTLEV=1");
    // Only the last component is bad, so a check of x alone would miss it.
    const double notFinite[3] = {0, 0, NAN};
    const std::tuple<int, int, const double*, const char*> cases[] = {
        {3, 6, origin, "Atom count exceeded 3 >= 0 \n"},        {0, 6, origin, "bad atom id 0\n"},
        {1, 110, origin, "bad atomic number 110 for atom 1\n"}, {1, -1, origin, "bad atomic number -1 for atom 1\n"},
        {2, 6, nullptr, "bad coordinates for atom 2\n"},        {2, 6, notFinite, "bad coordinates for atom 2\n"}};
    CapturedOutput output;
    for (const auto& [id, element, xyz, message] : cases) {
        EXPECT_EQ(setMmAtom(record.get(), id, element, "", 0, xyz, 0), QLMIN_BAD_INPUT);
        EXPECT_EQ(output.take(), message);
        EXPECT_EQ(record->nAtoms, 0);
    }
}

TEST(Molecule, StoresConstraintsByKindWithDihedralsInOneTurn) {
    const std::vector<int> four{0, 1, 2, 3};
    const TestMolecule butane(
        molecule("butane"), "",
        {{{0, 1}, 359}, {{0, 1, 2}, 359}, {four, 359}, {four, -180}, {four, 0.003}, {four, 600}, {four, 359, 4}});
    std::vector<std::pair<int, double>> stored;
    for (const MmConstraint& c : std::span(butane->constraints, butane->nConstraints)) {
        stored.emplace_back(c.consType, c.goal);
    }
    // Among the dihedrals, 359 loses one turn and becomes -1, 600 becomes 240, -180 turns into 180
    // and 0.003 is taken as 0. The distance, the angle and the entry whose kind is given as 4 keep
    // their 359.
    EXPECT_EQ(stored, (decltype(stored){{1, 359}, {2, 359}, {3, -1}, {3, 180}, {3, 0}, {3, 240}, {4, 359}}));

    const CapturedOutput output;
    // The seven constraints above fill the room, so an eighth is refused with 1 and the count
    // stays at 7.
    EXPECT_EQ(setMmCons(butane.get(), 1, 2, 0, 0, 1, 0), 1);
    EXPECT_EQ(output.text(), "  Too many constraints.  Badly formed input\n");
    EXPECT_EQ(butane->nConstraints, 7);
}

TEST(Molecule, FailsItsCheckWhenARunCouldNotIndexIt) {
    // Each entry spoils a sound record of two atoms in one way. Those that write to the arrays
    // directly go past the setters, so checkMmSanity has to look at the stored values itself;
    // coords[5] is the z of the second atom.
    const std::pair<const char*, std::function<void(MmMolecule*)>> cases[] = {
        {"Atom 3 was never set", [](MmMolecule* m) { setMmAtom(m, 4, 1, "", 0, origin, 0); }},
        {"Bond 1-3", [](MmMolecule* m) { setMmBond(m, 1, 3, 1); }},
        {"Bond 3-4", [](MmMolecule* m) { setMmBond(m, 3, 4, 1); }},
        {"Constraint 1 names", [](MmMolecule* m) { setMmCons(m, 1, 3, 0, 0, 1.5, 0); }},
        {"Constraint 1 holds", [](MmMolecule* m) { setMmCons(m, 1, 2, 0, 0, NAN, 0); }},
        {"Too many constraints", [](MmMolecule* m) { resetMmCons(m, 2); }},
        {"Too many atoms 5 > 4", [](MmMolecule* m) { m->nAtoms = 5; }},
        {"bad atomic number", [](MmMolecule* m) { m->atomicNumbers[1] = 500; }},
        {"bad coordinates", [](MmMolecule* m) { m->coords[5] = INFINITY; }},
        {"no sound row", [](MmMolecule* m) { m->bondTable[8] = -9; }},
    };
    CapturedOutput output;
    for (const auto& [message, spoil] : cases) {
        const auto [record, state] = create(4, 1, "OPT CONSTRAIN PRINTLEV=1");
        for (const int id : {1, 2}) setMmAtom(record.get(), id, 1, "", 0, origin, 0);
        // Shown to be sound first, so that the failure below can come only from the spoiling.
        ASSERT_EQ(validateMolecule(*record), State::Success);
        spoil(record.get());
        EXPECT_EQ(checkMmSanity(record.get()), QLMIN_BAD_INPUT) << message;
        EXPECT_THAT(output.take(), testing::HasSubstr(message));
    }
}

TEST(Molecule, GetsLabelsForPrintingWhenTheHostTookThemAway) {
    const TestMolecule water(molecule("water"), "PRINTLEV=1");
    std::free(std::exchange(water->atomLabels, nullptr));
    ASSERT_EQ(ensureLabels(*water.get()), State::Success);
    EXPECT_STREQ(atomLabel(*water.get(), 2), "H3");
}

TEST(Molecule, MakesDefaultLabelsForATableOfTheHostsWidth) {
    std::array<char, 12> rows{};
    // The filler shows which bytes are left untouched: "C2" and its terminator take three of the
    // four bytes of their row, and the x after them stays.
    rows.fill('x');
    makeDefaultLabels(rows.data(), 4, 3, std::array{26, 6, 17}.data());
    EXPECT_EQ(std::string(rows.data(), rows.size()), std::string("Fe1\0C2\0xCl3\0", 12));

    std::array<char, 3> narrow{};
    // A width of 3 holds two characters and the terminator, so the number of the atom is dropped.
    makeDefaultLabels(narrow.data(), 3, 1, std::array{26}.data());
    EXPECT_STREQ(narrow.data(), "Fe");
}

}  // namespace
}  // namespace qlmin::test
