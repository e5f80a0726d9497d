// The typers amend the molecule's bond table, but no later set-up may type from their amendments.
#include <gtest/gtest.h>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "forcefield/sandwich.h"
#include "support/bond_table.h"

namespace qlmin::test {
namespace {

constexpr const char* forceFields[] = {"MMFF94", "SYBYL", "XONLY"};

// Without optimising or turning, both records keep the coordinates they were given, so their
// results can be compared exactly.
std::string singlePointBy(const char* forceField) { return std::string(forceField) + " NOOPT NOSYMTRY"; }

/// The rows that the host can see.
std::vector<int32_t> bondRows(const TestMolecule& subject) {
    const int32_t* table = subject->bondTable;
    // The table's own second and third entries tell how far it reaches: 4 and 8 would give 2 * 8 *
    // 4 = 64 numbers, the leading ones included. Whatever lies behind them is not compared.
    return {table, table + 2 * table[2] * table[1]};
}

void expectAlike(const TestMolecule& second, const TestMolecule& fresh) {
    EXPECT_EQ(bondRows(second), bondRows(fresh));
    EXPECT_EQ(second.context().nonbonded.charges, fresh.context().nonbonded.charges);
    EXPECT_EQ(second.context().typing.typeNames, fresh.context().typing.typeNames);
    EXPECT_EQ(second->finalEnergy, fresh->finalEnergy);
}

void expectSecondSetUpsLikeFirst(const Structure& structure) {
    for (const char* before : {"MMFF94", "SYBYL"}) {
        for (const char* after : forceFields) {
            SCOPED_TRACE(structure.name + ": " + before + ", then " + after);
            TestMolecule fresh(structure, singlePointBy(after));
            ASSERT_EQ(fresh.run(), QLMIN_SUCCESS);
            TestMolecule subject(structure, singlePointBy(before));
            ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
            // Drops the set-up held from the first run, so that the next one types afresh from the
            // table as the first left it.
            destroy_hold(subject.get());
            // NOOPT and NOSYMTRY are not repeated, so they have to stay in force from the first
            // keywords for the energies to agree.
            ASSERT_EQ(setMmKeys(subject.get(), (std::string("BUFFER=10 ") + after).c_str()), QLMIN_SUCCESS);
            ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
            expectAlike(subject, fresh);
        }
    }
}

TEST(SecondSetUp, IsLikeAFirst) {
    expectSecondSetUpsLikeFirst(ferrocene());
    for (const char* name : {"acetamidopyridinium", "aminofuroxan", "azaindolium", "caffeine", "imidazolide"}) {
        expectSecondSetUpsLikeFirst(molecule(name));
    }
}

TEST(SecondSetUp, IsLikeAFirstThroughoutTheValidationSuite) {
    SKIP_WITHOUT_VALIDATION_DATA();
    for (const char* file : {"mmff94_dative.sdf", "mmff94_hypervalent.sdf"}) {
        for (const Structure& structure : validationMolecules(file)) expectSecondSetUpsLikeFirst(structure);
    }
}

TEST(SecondSetUp, KeepsTheBondsThatTheHostHasSetSince) {
    Structure structure = ferrocene();
    TestMolecule subject(structure, singlePointBy("MMFF94"));
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const int iron = 0, carbon = 2, otherCarbon = 4, farCarbon = 13;
    // The first run has left an entry of its own, -5, between the iron and this carbon; the second
    // set-up must not type from it.
    EXPECT_EQ(isConnc(subject->bondTable, iron, carbon), -5);

    for (const app::Bond bond : {app::Bond{carbon, otherCarbon, QLMIN_BOND_SINGLE}, {carbon, farCarbon}}) {
        // Each bond goes into the structure as well, so that fresh is built with the same bonds
        // that subject gets later.
        structure.bonds.push_back(bond);
        ASSERT_EQ(setMmBond(subject.get(), bond.from + 1, bond.to + 1, bond.type), QLMIN_SUCCESS);
    }
    destroy_hold(subject.get());
    TestMolecule fresh(structure, singlePointBy("MMFF94"));
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    ASSERT_EQ(fresh.run(), QLMIN_SUCCESS);
    expectAlike(subject, fresh);
}

TEST(SecondSetUp, TakesATableThatTheHostHasEditedByHandAsItStands) {
    const TestMolecule subject(molecule("hydrogen_peroxide"), "");
    BondTable bonds(subject->bondTable);
    ASSERT_EQ(bonds.amendBond(2, 3, BondType::Bridge), State::Success);
    // A bond is stored in the rows of both its atoms, so both entries change together. The edit
    // goes round the BondTable, after an amendment has been made through it.
    subject->bondTable[9] = subject->bondTable[17] = BondType::Double;  // the first bond of both oxygens
    // Taking back the amendment of bond 2-3 must not bring back the older type of bond 0-1 as
    // well.
    bonds.dropAmendments();
    EXPECT_EQ(bonds.getBondType(0, 1), BondType::Double);
}

}  // namespace
}  // namespace qlmin::test
