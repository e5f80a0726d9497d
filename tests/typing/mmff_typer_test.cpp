// The MMFF94 typer on molecules whose types follow from the published definitions.
#include <gmock/gmock.h>

#include <numeric>

#include "support/hints.h"
#include "typing/rule_notation.h"
#include "typing/typed.h"

namespace qlmin::test {
namespace {

using namespace notation;
using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

// The types stand in the fixture's own atom order, and netCharge is compared with the sum of all
// the formal charges of the molecule.
struct Reference {
    const char* name;
    int netCharge;
    std::vector<int> types;
};

// The generator has a fixed seed, so each run tries the same orders. The shuffle sits in the
// loop's step, so round 0 keeps the given order and the other 19 rounds use shuffled ones. A
// failed ASSERT leaves only this helper, and the caller goes on with its next reference.
void expectTypesInAnyOrder(const Structure& structure, const Reference& reference) {
    std::mt19937 random(1);
    std::vector<int> order(structure.atoms.size());
    std::iota(order.begin(), order.end(), 0);
    for (int round = 0; round < 20; ++round, std::ranges::shuffle(order, random)) {
        Typed typed(reordered(structure, order));
        ASSERT_EQ(typed.mmff(), State::Success) << reference.name;
        std::vector<int> types(order.size());
        // New atom i is the old atom order[i], so its type is written back to that old index. With
        // order {2, 0, 1} the type of new atom 0 lands in types[2].
        for (int atom = 0; atom < std::ssize(order); ++atom) types[order[atom]] = typed.type(atom);
        ASSERT_EQ(types, reference.types) << reference.name;
        const double netCharge = std::accumulate(typed.charges().begin(), typed.charges().end(), 0.0);
        // The charges may be fractions such as thirds, whose sum is not exact, hence the
        // tolerance.
        ASSERT_NEAR(netCharge, reference.netCharge, 1e-6) << reference.name;
    }
}

TEST(MmffTyper, TypesAndNetChargeDoNotDependOnAtomOrder) {
    const Reference references[] = {
        {"acetate", -1, {1, 41, 32, 32, 5, 5, 5}},
        // A ring charge of -1 must not round to 0.
        {"imidazolide", -1, {78, 78, 76, 78, 76, 5, 5, 5}},
        // One nitrogen is enough for an azolide.
        {"pyrrolide", -1, {78, 78, 78, 76, 78, 5, 5, 5, 5}},
        {"nitrate", -1, {32, 45, 32, 32}},
        // The carbon beside an N-oxide is no amidinium carbon, even when it comes first.
        {"aminofuroxan", 0, {32, 82, 59, 65, 64, 64, 40, 5, 28, 28}},
        // The five-membered ring decides the type of an amidinium carbon that it shares with the six-membered one.
        {"azaindolium", 1, {58, 63, 39, 63, 64, 64, 37, 37, 37, 36, 23, 5, 5, 5, 5, 5}},
        // The nitrogen is an amide again once the ring has taken the charge.
        {"acetamidopyridinium", 1, {1, 3, 7, 10, 37, 37, 37, 37, 37, 58, 1, 5, 5, 5, 28, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const Reference& reference : references) expectTypesInAnyOrder(molecule(reference.name), reference);
}

TEST(MmffTyper, AromaticityTravelsAlongFusedRings) {
    // In this Kekulé form only one outer ring has three double bonds of its own.
    Structure acridine = molecule("acridine");
    // Each of the atoms 0 to 13 occurs in exactly one pair, so the seven double bonds form a
    // complete Kekulé structure. Each pair has its smaller atom first, because the search below
    // compares it with the result of minmax.
    const std::vector<std::pair<int, int>> doubleBonds{{0, 1}, {2, 3}, {12, 13}, {4, 5}, {10, 11}, {6, 7}, {8, 9}};
    for (app::Bond& bond : acridine.bonds) {
        const std::pair<int, int> ends = std::minmax(bond.from, bond.to);
        // Every bond is written anew, so nothing of the double bond pattern that the fixture came
        // with is left.
        bond.type = std::ranges::count(doubleBonds, ends) != 0 ? BondType::Double : BondType::Single;
    }
    // The 14 ring atoms come first, with type 37 except for the nitrogen at index 4, and the 9
    // hydrogens follow with type 5.
    std::vector<int> types(23, 5);
    std::fill_n(types.begin(), 14, 37);
    types[4] = 38;
    expectTypesInAnyOrder(acridine, {"acridine", 0, types});
}

TEST(MmffTyper, NitrateSharesItsChargeEqually) {
    Typed nitrate(molecule("nitrate"));
    nitrate.mmff();
    // The charge of -1 is spread over the three oxygens, atoms 0, 2 and 3, while the nitrogen at
    // index 1 stays at exactly 0.
    const auto third = DoubleNear(-1.0 / 3, 1e-12);
    EXPECT_THAT(nitrate.charges(), ElementsAre(third, 0, third, third));
}

TEST(MmffTyper, ATerminalSulfurSharesTheChargeOfItsAcid) {
    const std::vector<app::Bond> oneDouble{{0, 1, 2}, {0, 2}, {0, 3}, {0, 4}};
    const std::vector<app::Bond> twoDoubles{{0, 1, 2}, {0, 2, 2}, {0, 3}, {0, 4}};
    const double third = 1.0 / 3;
    // A lone terminal sulfur with a double bond leaves the acid neutral. Otherwise the charge is
    // divided evenly over the terminal O and S atoms, whatever their bond orders: -1 over two
    // gives -0.5, -1 over three gives -1/3, and -2 over four gives -0.5 again. Fluorine takes no
    // share.
    const std::pair<Structure, std::vector<double>> cases[] = {
        {sketch({P, S, F, F, F}, oneDouble), {0, 0, 0, 0, 0}},
        {sketch({P, S, S, F, F}, oneDouble), {0, -0.5, -0.5, 0, 0}},
        {sketch({P, S, O, F, F}, oneDouble), {0, -0.5, -0.5, 0, 0}},
        {sketch({S, O, O, S, F}, twoDoubles), {0, -third, -third, -third, 0}},
        {sketch({S, O, O, S, O}, twoDoubles), {0, -0.5, -0.5, -0.5, -0.5}},
    };
    for (const auto& [structure, charges] : cases) {
        Typed acid(structure);
        ASSERT_EQ(acid.mmff(), State::Success);
        EXPECT_THAT(acid.charges(), testing::Pointwise(testing::DoubleEq(), charges));
    }
}

TEST(MmffTyper, APuckeredRingIsAromaticOnlyWithoutThePlanarityTest) {
    Structure benzene = molecule("benzene");
    // The cross product of the two position vectors is perpendicular to the ring only if the
    // origin lies in the ring's plane and not in line with both atoms.
    Vec3 normal =
        vecCross(asVectors(benzene.atoms[0].position.data(), 1)[0], asVectors(benzene.atoms[1].position.data(), 1)[0]);
    vecNormalize(normal);
    // Hydrogen 6 now stands one unit straight above its carbon, atom 0. The six ring atoms do not
    // move, so the hydrogen alone makes the molecule nonplanar.
    for (int axis = 0; axis < 3; ++axis)
        benzene.atoms[6].position[axis] = benzene.atoms[0].position[axis] + normal[axis];
    // A tolerance of 10 rejects the bent hydrogen, which leaves carbon type 2 and localised double
    // bonds. A tolerance of 0 switches the test off, so the ring becomes aromatic with type 37.
    for (const auto& [tolerance, type, bondType] :
         {std::tuple(10.0, 2, BondType::Double), {0.0, 37, BondType::Aromatic}}) {
        Typed typed(benzene);
        typed->keySettings.aromOopSum = tolerance;
        typed.mmff();
        EXPECT_EQ(typed.type(0), type);
        // In a Kekulé ring one of these two bonds is double and the other single. The larger code
        // finds the double bond without fixing which one it is.
        EXPECT_EQ(std::max(typed.bondType(0, 1), typed.bondType(0, 5)), bondType);
    }
}

TEST(MmffTyper, ASolventNeutralisesChargesOfTwoOrMore) {
    // Without bonds these are two separate chloride ions, which would bring the total charge to
    // -2.
    Typed ions(sketch({Cl, Cl}));
    // The flag has to be set before mmff(), which builds its context from the record at the start
    // of the run.
    ions->keyFlags2 |= static_cast<uint32_t>(Solvation::SasaFg);
    ions.mmff();
    EXPECT_THAT(ions.charges(), Each(0.0));
}

TEST(MmffTyper, LigandPointsJoinTheirMembersToTheMetal) {
    // The ethene of Zeise's salt, and a dummy that is bonded to nothing.
    Typed complex(sketch({Fe, Element::Dummy, C, C, Element::Dummy},
                         {{0, 1}, {1, 2, BondType::Ligand}, {1, 3, BondType::Ligand}, {2, 3, BondType::Double}}));
    CapturedOutput output;
    // This overload first types methane with the installed parameter file and then runs the typer
    // on this molecule with the given rows alone, here none.
    ASSERT_EQ(complex.mmff({RuleSet::Mmff}).state, State::Success);
    EXPECT_THAT(output.text(), HasSubstr("not (singly) bonded to anything\n"));
    const auto& points = complex.context().terms.ligandPoints;
    // Only dummy 1 becomes a ligand point. Dummy 4 has no bonds, so it causes the message and gets
    // the plain symbol Lig_.
    ASSERT_EQ(points.size(), 1U);
    EXPECT_EQ(points[0].atom, 1);
    EXPECT_TRUE(std::ranges::equal(points[0].members(), std::array{2, 3}));
    // The input has no bond between iron and carbon. The typer derives both from the dummy's
    // members and marks them with -2, whichever atom is named first.
    EXPECT_EQ(complex.bondType(0, 2), -2);
    EXPECT_EQ(complex.bondType(3, 0), -2);
    EXPECT_EQ(complex.type(1), -1);
    EXPECT_EQ(complex.symbol(1), "Lge2");
    EXPECT_EQ(complex.symbol(4), "Lig_");
}

TEST(MmffTyper, ABridgingHydrogenBondsTheAtomsThatItBridges) {
    Typed bridged(sketch({Element::B, H, Element::B}, {{0, 1}, {1, 2}}));
    bridged.mmff({RuleSet::Mmff});
    // The input bonds each boron to the hydrogen only. The added bond 0-2 closes the
    // three-membered ring 0-1-2, which is the one ring counted below.
    EXPECT_EQ(bridged.bondType(0, 2), BondType::Single);
    EXPECT_EQ(bridged.context().typing.rings.size(), 1U);
}

TEST(MmffTyper, TheEquatorialBondsOfABipyramidAreMarked) {
    // Atoms 2 and 4 lie on the z axis, and atoms 1, 3 and 5 lie in the xy plane 120 degrees apart.
    // All five input bonds are single, so only the geometry can tell them apart.
    Typed pf5(star(P, F, {{1.5, 0, 0}, {0, 0, 1.6}, {-0.75, 1.3, 0}, {0, 0, -1.6}, {-0.75, -1.3, 0}}));
    pf5.mmff({RuleSet::Mmff});
    EXPECT_EQ(pf5.symbol(0), "P.5_");
    for (const int axial : {2, 4}) EXPECT_EQ(pf5.bondType(0, axial), BondType::Single);
    for (const int equatorial : {1, 3, 5}) EXPECT_EQ(pf5.bondType(0, equatorial), BondType::Aromatic);
}

TEST(MmffTyper, HintsOverruleTheRules) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"88", 88, "  Using hint '88' for atom"},
        {"FE+3", 88, "  Using hint 'FE+3' for atom"},
        {"+3", 88, "  Using hint '+3' for atom"},
        {"+1", 87, "  Cannot use hint '+1'for atom"},  // CU+1 does not fit iron
        {"250", 87, "  Cannot use hint '250'for"},
        {"****", 87, "  Cannot use hint '****'for atom"},
    };
    for (const auto& [hint, type, message] : cases) {
        Typed iron(sketch({Fe}));
        iron->printLevel = 2;
        iron.hint(0, hint);
        CapturedOutput output;
        iron.mmff();
        EXPECT_EQ(iron.type(0), type) << hint;
        // The charge follows the type: 88 carries +3, and 87, which iron falls back on when its
        // hint is refused, carries +2.
        EXPECT_THAT(iron.charges(), ElementsAre(type == 88 ? 3 : 2));
        EXPECT_THAT(output.text(), HasSubstr(message));
    }
}

TEST(MmffTyper, AHintCanNameATypeThatOnlyRingsAreGiven) {
    Typed ethene(molecule("ethene"));
    // Ethene has no ring, so the aromatic type 37 can come only from the hint, given here by its
    // symbol.
    ethene.hint(0, "CB");
    ASSERT_EQ(ethene.mmff(), State::Success);
    EXPECT_EQ(ethene.type(0), 37);
}

TEST(MmffTyper, AHintBeyondTheHintTableIsNotRead) {
    Typed iron(sketch({Fe}));
    iron.hint(0, "+3");
    // The table holds a single text, so this code points far past its end. The typer has to warn
    // and fall back on the rules, which give 87.
    iron->atomHints[0] = textHintBase - 500;
    CapturedOutput output;
    iron.mmff();
    EXPECT_THAT(output.text(), HasSubstr("WARNING: unknown hint for atom"));
    EXPECT_EQ(iron.type(0), 87);
}

TEST(MmffTyper, FileRowsSteerOnlyTheRunThatIsGivenThem) {
    FileRules rules{RuleSet::Mmff};
    // No benzene carbon has nine connections, so this row matches nothing here. It is needed
    // because the aromatic row can name only a symbol that is already known, so it must be added
    // first. The hydrogen row then applies through type 63.
    addGeneralRule(rules, rule("MYC", 63, C, connections(9)), "");
    addHydrogenRule(rules, rule("MYH", 28, typed(63)), "");
    ASSERT_EQ(addAromaticRule(rules, "C* MYC 6 6 0"), State::Success);
    Typed custom(molecule("benzene"));
    custom.mmff(rules);
    EXPECT_EQ(custom.symbol(0), "MYC");
    EXPECT_EQ(custom.symbol(6), "MYH");

    // A run with the installed file after the custom one must show the usual symbols, so the added
    // rows may not linger in any shared state.
    Typed plain(molecule("benzene"));
    plain.mmff();
    EXPECT_EQ(plain.symbol(0), "CB");
    EXPECT_EQ(plain.symbol(6), "HC");
}

TEST(MmffTyper, HighPrintLevelsShowTheRulesAndTheRings) {
    Typed pyridine(molecule("pyridine"));
    // The print level occupies some bits of keyFlags, so the old level is cleared before 6 is set
    // and the other flags keep their values.
    pyridine->keyFlags = (pyridine->keyFlags & ~KeyFlag::PrintLevelMask) | 6;
    CapturedOutput output;
    pyridine.mmff({RuleSet::Mmff});
    for (const char* text :
         {"Dumping MMFF Rules\n\n Rules used in typing merck atoms:\nGeneric:\n",
          " 18) C=OR     3   6   3 2:    6    6           1:    8      0:      0:      0:           \n",
          "...\n 43) -O- ", "\n st7    :\n", ") NPOX    69   7   (N2OX  )   <  7  6  0  0  0 >\n",
          "Dumping Bonding Table\n", "\nFound 1 rings and 1 fragments.\n", "          nPiEs = 6\n",
          "    Ring  1 is aromatic: (", " from  N=C to NPYD\n"}) {
        EXPECT_THAT(output.text(), HasSubstr(text));
    }
}

}  // namespace
}  // namespace qlmin::test
