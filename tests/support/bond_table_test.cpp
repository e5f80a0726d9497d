// The bond table, through the routines that the host uses.
#include <gmock/gmock.h>

#include <climits>
#include <memory>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;

// Builds small bond tables and checks what the host's routines store, list and refuse, also after
// words in the block have been overwritten. Table owns one block and passes atom ids to the
// routines by address; add returns the routine's state, while neighbours compares it with the
// state expected. Ids in add and neighbours start at 1, those in isConnc at 0.
class Table {
public:
    Table(int nAtoms, float growth) : words_(mallocBondTable(nAtoms, 4, growth), freeBondTable) {}

    int32_t* get() const { return words_.get(); }
    // The block carries its own length in word 4, so this copy can be used only while that header
    // word is intact.
    std::vector<int32_t> words() const { return {get(), get() + get()[4]}; }
    int add(int32_t i, int32_t j, int32_t type = 1) const { return ADD_BONDTYPE(get(), &i, &j, &type); }
    std::vector<int32_t> neighbours(int32_t id, int expectedState = QLMIN_SUCCESS) const {
        std::vector<int32_t> list(30);
        int32_t count = -1;
        // A count that the routine leaves unwritten stays -1, and resize then throws instead of
        // passing for an empty list.
        EXPECT_EQ(connected_atoms_(get(), &id, &count, list.data()), expectedState);
        list.resize(count);
        return list;
    }

private:
    std::unique_ptr<int32_t, decltype(&freeBondTable)> words_;
};

TEST(BondTable, HasTheLayoutThatHostsRead) {
    const Table table(10, 2);
    for (int id = 2; id <= 6; ++id) table.add(1, id, id);
    // The bond 1-2 exists already with type 2. Adding it again with the ids swapped changes the
    // type to 9 in both rows and takes no new slot.
    table.add(2, 1, 9);

    const auto row = [&](int number) { return std::vector(table.get() + 8 * number, table.get() + 8 * number + 7); };
    EXPECT_THAT(row(0), ElementsAre(14, 29, 4, 1, 992, 0, 0));
    // Four pairs of neighbour and type fill a row of eight words. The fifth neighbour moves the
    // fourth pair, 5 and 5, to an overflow row and leaves a link in word 6: -1 counts back from
    // the 29 rows to row 28.
    EXPECT_THAT(row(1), ElementsAre(2, 9, 3, 3, 4, 4, -1));
    EXPECT_THAT(row(2), ElementsAre(1, 9, 0, 0, 0, 0, 0));
    EXPECT_THAT(row(28), ElementsAre(5, 5, 6, 6, 0, 0, 0));
    EXPECT_THAT(table.neighbours(1), ElementsAre(2, 3, 4, 5, 6));
    EXPECT_EQ(isConnc(table.get(), 0, 5), 6);
    EXPECT_EQ(isConnc(table.get(), 1, 2), 0);
}

TEST(BondTable, StoresABondThatDoesNotFitInNeitherRow) {
    const Table table(12, 1.25F);  // one overflow row
    for (int id = 3; id <= 6; ++id) {
        table.add(1, id);
        table.add(2, id);
    }
    CapturedOutput output;
    const std::vector<int32_t> before = table.words();
    // Atoms 1 and 2 both have full rows, so this bond needs two overflow rows and there is one.
    // Neither half may be written, since a bond stands in the rows of both its atoms.
    EXPECT_EQ(table.add(1, 2), QLMIN_OUT_OF_MEMORY);
    EXPECT_EQ(output.take(), "Too Many Bonds In Molecule\n");
    EXPECT_EQ(table.words(), before);
    EXPECT_EQ(table.add(1, 7), QLMIN_SUCCESS);
    // Atom 1 took the last overflow row for atom 7. Atom 8 has room, yet its row must stay empty
    // because atom 2's half does not fit.
    EXPECT_EQ(table.add(8, 2), QLMIN_OUT_OF_MEMORY);
    EXPECT_THAT(table.neighbours(8), ElementsAre());
}

TEST(BondTable, ListsAtMostThirtyNeighbours) {
    const Table table(32, 2);
    // Atom 1 gets 31 neighbours, one more than the list of 30 holds; the last, 32, is the one that
    // the message names.
    for (int id = 2; id <= 32; ++id) ASSERT_EQ(table.add(1, id), QLMIN_SUCCESS);
    const CapturedOutput output;
    EXPECT_EQ(table.neighbours(1, QLMIN_OUT_OF_MEMORY).size(), 30U);
    EXPECT_THAT(output.text(), testing::EndsWith("Ignoring bond 1-32 (maybe others)\n"));
}

TEST(BondTable, NeverReachesOutsideItself) {
    const Table table(3, 2);
    const std::vector<int32_t> before = table.words();
    for (const int id : {0, 4, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(table.add(1, id), QLMIN_BAD_INPUT);
        EXPECT_EQ(table.add(id, 1), QLMIN_BAD_INPUT);
        // isConnc counts from 0, so id 0 asks here whether the first atom is bound to itself.
        EXPECT_EQ(isConnc(table.get(), id, 0), 0);
        EXPECT_THAT(table.neighbours(id, QLMIN_BAD_INPUT), ElementsAre());
    }
    EXPECT_EQ(table.add(2, 2), QLMIN_BAD_INPUT);
    EXPECT_EQ(table.words(), before);

    // Word 8 is the first word of atom 1's row. As a link, -1000 leads outside the block, so add
    // has to give up.
    table.get()[8] = -1000;
    EXPECT_EQ(table.add(1, 2), QLMIN_OUT_OF_MEMORY);
}

TEST(BondTable, EndsAWalkOnAChainThatTheHostBentIntoALoop) {
    const Table table(10, 2);
    for (int id = 2; id <= 8; ++id) table.add(1, id, id);
    ASSERT_EQ(table.get()[8 + 6], -1);  // atom 1 goes on in the first overflow row, row 28
    // Atom 1 has neighbours 2 to 4 in its own row and 5 to 8 in row 28. Word 6 there holds
    // neighbour 8, so a negative number in its place reads as a link: 8 is lost and 2 to 7 stay
    // listed.
    int32_t& lastOfOverflow = table.get()[8 * 28 + 6];
    for (const int32_t link : {-1, -2, INT_MIN}) {  // back to itself, to a row not in use, far outside
        lastOfOverflow = link;
        EXPECT_THAT(table.neighbours(1), ElementsAre(2, 3, 4, 5, 6, 7)) << link;
        EXPECT_EQ(isConnc(table.get(), 0, 7), 0);
        EXPECT_EQ(isConnc(table.get(), 0, 6), 7);
    }
    table.get()[8 + 2] = -1;  // a link in the middle of a row
    EXPECT_THAT(table.neighbours(1), ElementsAre(2));
}

TEST(BondTable, StaysInsideItselfWhenTheHostRewritesItsHeader) {
    // Words 1 and 3 say where the overflow rows lie and how many are used: 29 and 1 here.
    for (const auto& [rowCount, used] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {1000, 1}, {INT_MAX, 1}, {INT_MAX, INT_MAX}, {0, 5}, {-7, INT_MAX}, {INT_MIN, 1}}) {
        SCOPED_TRACE(testing::Message() << rowCount << ", " << used);
        const Table table(10, 2);
        for (int id = 2; id <= 8; ++id) table.add(1, id);  // atom 1 goes on in row 28
        for (int id = 4; id <= 7; ++id) table.add(3, id);  // atom 3's row is full
        table.get()[1] = rowCount;
        table.get()[3] = used;
        const CapturedOutput output;
        // The three neighbours in atom 1's own row are found without the header. Those behind the
        // link depend on word 1 and may be missing.
        EXPECT_THAT(table.neighbours(1), testing::IsSupersetOf({2, 3, 4}));
        EXPECT_EQ(isConnc(table.get(), 2, 3), 1);
        // A fifth neighbour of atom 3 needs a new overflow row, which may only be taken inside the block.
        const std::vector<int32_t> neighboursBefore = table.neighbours(3);
        if (table.add(3, 9) == QLMIN_SUCCESS) {
            EXPECT_THAT(table.neighbours(3), ElementsAre(4, 5, 6, 7, 9));
        } else {
            EXPECT_EQ(table.neighbours(3), neighboursBefore);
        }
        // Both rows have room, so this bond needs no overflow row and must fit whatever the header
        // says.
        EXPECT_EQ(table.add(9, 10), QLMIN_SUCCESS);
        std::vector<int32_t> codes(10);
        const std::vector<int32_t> elements(10, 6);
        const std::vector<double> coords(30, 0.0);
        // The codes are not compared; the call only has to come back from the rewritten table.
        fingerPrintIsomer(10, table.get(), elements.data(), coords.data(), codes.data());
    }
}

TEST(BondTable, RefusesImpossibleShapes) {
    EXPECT_EQ(mallocBondTable(10, 3, 2), nullptr);
    EXPECT_EQ(mallocBondTable(-1, 4, 2), nullptr);
    EXPECT_EQ(mallocBondTable(INT_MAX, 4, 2), nullptr);
    EXPECT_EQ(mallocBondTable(1000, 4, 0.01F), nullptr);
    // Ordered comparisons with NaN are false, so a plain test for too small a growth would not
    // catch it.
    EXPECT_EQ(mallocBondTable(10, 4, NAN), nullptr);
}

}  // namespace
}  // namespace qlmin::test
