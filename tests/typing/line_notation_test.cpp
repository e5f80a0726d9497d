// The backbones of fragments and the line notation.
#include "typing/line_notation.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <numeric>
#include <set>

#include "support/elements.h"
#include "typing/typed.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;
using testing::Not;

std::string typingReport(const Structure& structure, int level) {
    Typed typed(structure, "PRINTLEV=" + std::to_string(level));
    CapturedOutput output;
    typed.mmff();
    return output.take();
}

/// Untyped atoms are written by their elements.
std::string codeOf(const Structure& structure) {
    Typed typed(structure);
    return writeSmileCode(buildBondingTable(typed.freshContext(), false), 0);
}

using BondSet = std::multiset<std::tuple<int, int, int>>;

/// The bonds of a code in which no element occurs twice, as two atomic numbers and an order. A member of an eta group
/// is bound to the metal with order 0.
BondSet readBonds(const std::string& code) {
    BondSet bonds;
    std::vector<int> chain{0};
    std::vector<int> metalOfGroup{0};  ///< for each level of the chain: 0 outside an eta group
    std::map<int, std::pair<int, int>> open;
    int order = 1;
    const auto bond = [&](int a, int b) { bonds.emplace(std::min(a, b), std::max(a, b), std::exchange(order, 1)); };
    for (std::size_t at = 0; at < code.size(); ++at) {
        const char c = code[at];
        if (c == '(' || c == 'e') {
            metalOfGroup.push_back(c == 'e' ? chain.back() : 0);
            chain.push_back(c == 'e' ? 0 : chain.back());
            if (c == 'e') at += 2;  // "e5{"
        } else if (c == ')' || c == '}') {
            chain.pop_back();
            metalOfGroup.pop_back();
        } else if (c == '=') {
            order = 2;
        } else if (std::isalpha(c) != 0) {
            const bool member = metalOfGroup.back() != 0;
            const std::size_t length = member || std::islower(code[at + 1]) != 0 ? 2 : 1;
            std::string symbol = code.substr(at, length);
            symbol[0] = static_cast<char>(std::toupper(symbol[0]));
            const int element = elementFromSymbol(symbol);
            if (member) order = 0;
            if (member || chain.back() != 0) bond(member ? metalOfGroup.back() : chain.back(), element);
            chain.back() = element;
            at += length - 1;
        } else {
            const int number = c == '%' ? std::stoi(code.substr((at += 2) - 1, 2)) : c - '0';
            if (const auto first = open.extract(number)) {
                order = std::max(order, first.mapped().second);
                bond(first.mapped().first, chain.back());
            } else {
                open[number] = {chain.back(), std::exchange(order, 1)};
            }
        }
    }
    EXPECT_TRUE(open.empty()) << code;
    return bonds;
}

/// The bonds that a code shows: the members of an eta group are bound to the metal, not to their point or each other.
BondSet bondsOf(const Structure& structure) {
    const auto element = [&](int atom) { return structure.atoms[atom].atomicNumber; };
    std::map<int, int> pointOf, metalOf;
    for (const app::Bond& bond : structure.bonds) {
        if (element(bond.from) != 0 && element(bond.to) != 0) continue;
        const auto [point, other] =
            element(bond.from) == 0 ? std::pair(bond.from, bond.to) : std::pair(bond.to, bond.from);
        (bond.type == 0 ? pointOf[other] : metalOf[point]) = bond.type == 0 ? point : other;
    }
    BondSet bonds;
    const auto add = [&](int i, int j, int order) {
        const std::pair<int, int> ends = std::minmax(element(i), element(j));
        bonds.emplace(ends.first, ends.second, order);
    };
    for (const auto& [member, point] : pointOf) add(member, metalOf[point], 0);
    for (const app::Bond& bond : structure.bonds) {
        const auto group = [&](int atom) { return pointOf.contains(atom) ? pointOf[atom] : noAtom - atom; };
        if (element(bond.from) != 0 && element(bond.to) != 0 && group(bond.from) != group(bond.to)) {
            add(bond.from, bond.to, bond.type);
        }
    }
    return bonds;
}

/// A connected graph of different elements, with up to four bonds on an atom.
Structure randomCage(std::mt19937& random) {
    const int n = 4 + static_cast<int>(random() % 36);
    std::vector<int> elements(n), degree(n);
    std::iota(elements.begin(), elements.end(), 20);
    std::set<std::pair<int, int>> pairs;
    const auto join = [&](int a, int b) {
        if (a >= b || degree[a] == 4 || degree[b] == 4 || !pairs.emplace(a, b).second) return false;
        ++degree[a], ++degree[b];
        return true;
    };
    for (int atom = 1; atom < n; ++atom) {
        while (!join(static_cast<int>(random() % atom), atom)) continue;
    }
    for (auto extra = random() % (4UL * n); extra > 0; --extra) {
        join(static_cast<int>(random() % n), static_cast<int>(random() % n));
    }
    Structure cage = sketch(elements);
    for (const auto& [a, b] : pairs) cage.bonds.push_back({a, b, random() % 5 == 0 ? 2 : 1});
    return shuffled(cage, random);
}

/// A metal, atom 0, with one to three eta groups of two to five atoms, some of them rings, and further atoms that
/// join the groups to each other and to themselves. The symbols have two letters, so that members can be read.
Structure randomComplex(std::mt19937& random) {
    std::vector<int> unused;
    for (int z = 92; z >= Element::Ca; --z) {
        if (z != Element::Fe && std::strlen(elementSymbol(z)) == 2) unused.push_back(z);
    }
    std::vector<int> elements{Element::Fe};
    std::vector<app::Bond> bonds;
    const auto add = [&](int element) {
        elements.push_back(element);
        return static_cast<int>(elements.size()) - 1;
    };
    const auto addUnused = [&] {
        const int atom = add(unused.back());
        unused.pop_back();
        return atom;
    };
    std::vector<int> bound{0};  // atoms that a further atom may join
    for (auto groups = 1 + random() % 3; groups > 0; --groups) {
        const int point = add(0);
        bonds.push_back({0, point});
        const auto size = 2 + static_cast<int>(random() % 4);
        for (int k = 0; k < size; ++k) {
            const int member = addUnused();
            bonds.push_back({point, member, 0});
            if (k > 0) bonds.push_back({member - 1, member});
            bound.push_back(member);
        }
        if (size > 2 && random() % 2 == 0) bonds.push_back({point + 1, point + size});
    }
    for (auto further = random() % 7; further > 0; --further) {
        const int partner = bound[random() % bound.size()];
        bound.push_back(addUnused());
        bonds.push_back({partner, bound.back()});
    }
    for (auto extra = random() % 4; extra > 0; --extra) {
        const int a = bound[1 + random() % (bound.size() - 1)];
        const int b = bound[1 + random() % (bound.size() - 1)];
        const auto joins = [&](const app::Bond& bond) { return std::minmax(bond.from, bond.to) == std::minmax(a, b); };
        if (a != b && std::ranges::none_of(bonds, joins)) bonds.push_back({a, b});
    }
    return sketch(elements, bonds);
}

Structure chainOf(int length) {
    Structure chain = sketch(std::vector<int>(length, Element::C));
    for (int atom = 1; atom < length; ++atom) chain.bonds.push_back({atom - 1, atom});
    return chain;
}

/// The code that the typing report gives each molecule, by name.
void expectCodes(const std::map<std::string, std::string>& codes) {
    for (const auto& [name, code] : codes) {
        SCOPED_TRACE(name);
        EXPECT_THAT(typingReport(molecule(name), 3), HasSubstr(" SMILE(cv) code      : " + code + "\n"));
    }
}

TEST(LineNotation, SpellsTypedMolecules) {
    const std::map<std::string, std::string> codes = {
        {"water", "O"},
        {"ethanol", "C(C)O"},
        {"benzene", "c1ccccc1"},
        {"acetonitrile", "CC#N"},
        {"acetate", "C(C)(=O)=O"},
        {"cyclopropane", "C1CC1"},
        {"ferrocene", "Fe(e5{ccccc})e5{ccccc}"},
    };
    expectCodes(codes);
    EXPECT_EQ(codeOf(molecule("ethanol")), "CCO");
}

TEST(LineNotation, GivesEachClosureTheLowestNumberThatIsFree) {
    // A number is free again once both of its ends are written, wherever the branches are sorted to.
    const std::map<std::string, std::string> codes = {
        {"celecoxib", "NS(=O)(=O)c1ccc(cc1)n1nc(C(F)(F)F)cc1c1ccc(C)cc1"},
        {"acridine", "c2c1c(cccc1)nc1ccccc12"},
        {"caffeine", "CN1C(=O)c2n(C)cnc2N(C)C1=O"},
        {"adamantane", "C3C1CC2CC3CC(C1)C2"},
        {"cubane", "C24C3C1C2C2C4C3C12"},
    };
    expectCodes(codes);
    // Here the first ring's 1 is free when the six-ring is written, but that shorter branch is sorted in front of
    // the three-ring's end, where a reused 1 would join the wrong atoms: so the six-ring gets 2.
    const Structure crowded = sketch(
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, Element::Br, Element::Br},
        {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {1, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 4}, {2, 10}, {2, 11}});
    EXPECT_EQ(codeOf(crowded), "CC1(C2CCCCC2)C(Br)(Br)C1");
}

TEST(LineNotation, IsWrittenOnlyInDiagnosticRuns) {
    EXPECT_THAT(typingReport(molecule("water"), 2), Not(HasSubstr("SMILE")));
    const Structure manyAtoms = sketch(std::vector<int>(100, Element::Ar));
    EXPECT_THAT(typingReport(manyAtoms, 6), Not(HasSubstr("SMILE")));
    EXPECT_THAT(typingReport(manyAtoms, 7), HasSubstr("SMILE(cv) code      : Ar\n"));
}

TEST(LineNotation, ReadsBackAsTheSameGraphForFusedRingsAndCages) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 300; ++trial) {
        const Structure cage = randomCage(random);
        BondSet bonds;
        for (const app::Bond& bond : cage.bonds) {
            const auto [a, b] = std::minmax(cage.atoms[bond.from].atomicNumber, cage.atoms[bond.to].atomicNumber);
            bonds.emplace(a, b, bond.type);
        }
        const std::string code = codeOf(cage);
        ASSERT_EQ(readBonds(code), bonds) << code;
    }
}

TEST(LineNotation, ReadsBackAsTheSameComplexWhereverBridgesJoinItsGroups) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 500; ++trial) {
        const Structure complex = randomComplex(random);
        const std::string code = codeOf(complex);
        ASSERT_EQ(readBonds(code), bondsOf(complex)) << code;
    }
}

TEST(LineNotation, GroupsTheMembersOfLigandPoints) {
    // A metal with a chloride, an allyl and an ethene, the last two joined by a silicon. Walking on from the silicon
    // would write the ethene twice, so the silicon closes a ring with it instead.
    const Structure complex = sketch({Element::Fe, 0, 6, 6, 6, 0, 6, 6, Element::Si, Element::Cl}, {{0, 1},
                                                                                                    {1, 2, 0},
                                                                                                    {1, 3, 0},
                                                                                                    {1, 4, 0},
                                                                                                    {2, 3},
                                                                                                    {3, 4, 2},
                                                                                                    {0, 5},
                                                                                                    {5, 6, 0},
                                                                                                    {5, 7, 0},
                                                                                                    {6, 7, 2},
                                                                                                    {2, 8},
                                                                                                    {8, 7},
                                                                                                    {0, 9}});
    EXPECT_EQ(codeOf(complex), "Fe(e2{cc1})(e3{c(Si1)cc})Cl");
}

TEST(LineNotation, OrdersAnAtomsClosuresByNumberWhereTheSecondWalkWritesTheCode) {
    // The bridged complex above without its chloride, which only the second walk writes, and six atoms on the metal
    // that are all bound to each other: their closures run past 9, and "Ti27%10" keeps the order of stored codes.
    std::vector<int> elements{Element::Fe, 0, 6, 6, 6, 0, 6, 6, Element::Si};
    std::vector<app::Bond> bonds{{0, 1}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {2, 3}, {3, 4, 2},
                                 {0, 5}, {5, 6, 0}, {5, 7, 0}, {6, 7, 2}, {2, 8}, {8, 7}};
    const int first = static_cast<int>(elements.size());
    const int size = 6;
    for (int k = 0; k < size; ++k) elements.push_back(Element::Ca + k);  // Ca to Mn
    bonds.push_back({0, first});
    for (int a = first; a < first + size; ++a) {
        for (int b = a + 1; b < first + size; ++b) bonds.push_back({a, b});
    }
    EXPECT_EQ(codeOf(sketch(elements, bonds)), "Fe(e2{cc1})(e3{c(Si1)cc})Ca2358Sc469Ti27%10V34%11Cr567Mn89%10%11");
}

TEST(LineNotation, CutsTheCodeOfAVeryLongChain) {
    EXPECT_EQ(codeOf(chainOf(511)), std::string(511, 'C'));
    EXPECT_EQ(codeOf(chainOf(30000)), std::string(508, 'C') + "...");
}

CountedVector<FragmentOrder> ordersOf(Typed& typed) {
    FFContext& ctx = typed.freshContext();
    Fragments fragments;
    EXPECT_EQ(findRings(ctx.nAtoms, ctx.bondTable, ctx.typing.rings, fragments), State::Success);
    return orderFragments(ctx, fragments);
}

TEST(FragmentOrder, FollowsTheLongestChainThroughRings) {
    // A five-ring with a propyl, an ethyl and a methyl group; then a lone atom and a diatomic.
    Typed typed(
        sketch({6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 18, 1, 17},
               {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 5}, {1, 6}, {6, 7}, {4, 8}, {8, 9}, {9, 10}, {12, 13}}));
    const auto orders = ordersOf(typed);
    ASSERT_EQ(orders.size(), 3U);
    EXPECT_THAT(orders[0].backbone, testing::ElementsAre(10, 9, 8, 4, 0, 1, 6, 7));
    EXPECT_THAT(orders[0].spinage, testing::ElementsAre(2, 3, 5));
    EXPECT_THAT(orders[1].backbone, testing::ElementsAre(11));
    EXPECT_THAT(orders[2].backbone, testing::UnorderedElementsAre(12, 13));
}

TEST(FragmentOrder, ListsEveryAtomOnceAndABackboneThatIsAPath) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        Typed typed(trial == 0 ? chainOf(30000) : randomCage(random));
        const FragmentOrder order = ordersOf(typed).at(0);
        std::set<int> atoms(order.backbone.begin(), order.backbone.end());
        atoms.insert(order.spinage.begin(), order.spinage.end());
        ASSERT_EQ(std::ssize(atoms), typed->nAtoms);
        ASSERT_EQ(atoms.size(), order.backbone.size() + order.spinage.size());
        for (std::size_t at = 1; at < order.backbone.size(); ++at) {
            ASSERT_GT(typed.bondType(order.backbone[at - 1], order.backbone[at]), 0);
        }
    }
}

TEST(FragmentOrder, IsListedFifteenLabelsToALine) {
    EXPECT_THAT(typingReport(molecule("hexadecanol"), 4),
                testing::ContainsRegex("\nFragment   1 : Backbone ( .{4}){15}\n {13}:    \\.{4}  ( .{4}){4}\n"
                                       " {13}: Spinage  ( .{4}){15}\n"));
    EXPECT_THAT(typingReport(molecule("water"), 3), Not(HasSubstr("Backbone")));
}

}  // namespace
}  // namespace qlmin::test
