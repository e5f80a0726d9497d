// The bonding table, the matcher and the rows that a parameter file adds.
#include "typing/rule_matching.h"

#include <gmock/gmock.h>

#include "typing/rule_notation.h"
#include "typing/typed.h"

namespace qlmin::test {
namespace {

using namespace notation;
using testing::HasSubstr;

CountedVector<BondingEntry> entriesOf(const Structure& structure) {
    return buildBondingTable(Typed(structure).freshContext(), false);
}

TEST(RuleMatching, PatternsAreMatchedGreedilyInBondOrder) {
    constexpr int someType = 7;
    constexpr TypeRule given = rule("X", someType, any);
    // Atom 0 has four neighbours in the order Fe, O, H, C. The bridge and the bond of type -5 also
    // count as single bonds for the patterns.
    auto entries = entriesOf(sketch({N, Fe, O, H, C}, {{0, 1}, {0, 2, BondType::Bridge}, {0, 3}, {0, 4, -5}}));
    // Only the oxygen has a type so far. A pattern that asks for type 7 can thus match it as a
    // neighbour, but not the nitrogen itself.
    entries[2].rule = &given;
    // Each pattern takes the first free neighbour that fits and does not give it back. In
    // "greedy", heavy takes the iron and nothing is left for Fe. In "modest", Fe takes the iron
    // first and heavy gets the oxygen.
    const std::pair<TypeRule, bool> cases[] = {
        {rule("anything", 1, any), true},
        {rule("bonded", 1, N, bonded), true},
        {rule("element", 1, C, bonded), false},
        {rule("bare", 1, N), false},
        {rule("shuffled", 1, N, single(H, O, metal)), true},
        {rule("twice", 1, N, single(O, O, any)), false},
        {rule("greedy", 1, N, single(heavy, Fe, any)), false},
        {rule("modest", 1, N, single(Fe, heavy, any)), true},
        {rule("type", 1, N, single(typed(someType), any, any)), true},
        {rule("own type", 1, typed(someType)), false},
        {rule("metal 1st", 1, N, single(organic, any, any)), false},
        {rule("O next", 1, N, single(Fe, organic, any)), true},
        {rule("order", 1, N, single(any, any), dbl(any)), false},
        {rule("at least", 1, N, countedAs(-2, single(H, O, C)), connections(-2)), true},
        {rule("too few", 1, N, countedAs(-4, single(H)), connections(-2)), false},
        {rule("ligands", 1, N, single(any, any, any), ligands(1)), false},
    };
    for (const auto& [row, expected] : cases) {
        EXPECT_EQ(matchTypeRule(entries, entries[0], row.pattern), expected) << row.symbol();
    }
}

TEST(RuleMatching, BestRuleHonoursPrioritiesVetoesAndGroupEnds) {
    const auto entries = entriesOf(sketch({C}));
    // Returns the type of the winning row, or 0 if no row wins.
    const auto best = [&](std::initializer_list<TypeRule> rows) {
        const TypeRule* row = findBestTypeRule(entries, {rows}, 0);
        return row == nullptr ? 0 : row->type;
    };
    const TypeRule one = rule("", 1, C);
    const TypeRule two = rule("", 2, C);
    const TypeRule urgent = rule("", 3, C, priority(1));
    // Among rows of equal priority the last match wins, while a higher priority holds against
    // later rows.
    EXPECT_EQ(best({one, two}), 2);
    EXPECT_EQ(best({urgent, two}), 3);
    EXPECT_EQ(best({urgent, rule("", veto, C)}), 0);
    // A veto discards the best row so far, even an urgent one, but the search goes on and a later
    // row can still win.
    EXPECT_EQ(best({urgent, rule("", veto, C), one}), 1);
    // A group end stops the search once a row has matched, so the later row is not reached.
    EXPECT_EQ(best({one, groupEnd(), two}), 1);
}

TEST(BondingTable, NeighboursBeyondAListsRoomAreDroppedWithAWarning) {
    CapturedOutput output;
    // The ten hydrogens all sit at the origin, since only the number of bonds matters here. The
    // list takes nine of them, and nConn must agree with the list and not with the input.
    const auto entries = entriesOf(star(Fe, H, std::vector<Vec3>(10)));
    EXPECT_EQ(entries[0].singles.count, 9);
    EXPECT_EQ(entries[0].nConn, 9);
    EXPECT_THAT(output.text(), HasSubstr("has too many sigma bonds           Do you need to use Ligand points"));
}

TEST(FileRules, BadAromaticRowsAreRefused) {
    // The first row lacks its last number. The second is complete but names a symbol that the
    // rules do not know.
    const std::pair<const char*, const char*> cases[] = {
        {"C* SI 6 6", "Couldn't parse line in AROM section.\n>> C* SI 6 6\n"},
        {"C* CR 6 6 0",
         "Couldn't not find type \"CR\" in SYMB section.Parsing line in AROM section.\n>> C* CR 6 6 0\n"},
    };
    CapturedOutput output;
    FileRules rules{RuleSet::Mmff};
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(addAromaticRule(rules, line), State::SetupFailed);
        EXPECT_EQ(output.take(), message);
    }
    EXPECT_TRUE(rules.aromatic.empty());
}

TEST(FileRules, TablesHoldWhatTheBuiltInRowsLeaveFree) {
    // Adds the same row until the table refuses it and returns how many went in. Duplicates count,
    // and the limit of 1000 ends the loop if no refusal comes.
    const auto room = [](auto add) {
        int count = 0;
        while (count < 1000 && !failed(add())) ++count;
        return count;
    };
    FileRules mmff{RuleSet::Mmff};
    FileRules charmm{RuleSet::Charmm};
    EXPECT_EQ(room([&] { return addGeneralRule(mmff, {}, ""); }), 399 - 251);
    EXPECT_EQ(room([&] { return addHydrogenRule(mmff, {}, ""); }), 49 - 36);
    // The aromatic row must name a symbol of its own rule set, SI here and SOD for CHARMM, or the
    // first call would already fail and the count would be 0.
    EXPECT_EQ(room([&] { return addAromaticRule(mmff, "C* SI 6 6 0"); }), 100 - 64);
    EXPECT_EQ(room([&] { return addGeneralRule(charmm, {}, ""); }), 399 - 25);
    EXPECT_EQ(room([&] { return addHydrogenRule(charmm, {}, ""); }), 49 - 10);
    EXPECT_EQ(room([&] { return addAromaticRule(charmm, "C* SOD 6 6 0"); }), 100 - 64);
}

}  // namespace
}  // namespace qlmin::test
