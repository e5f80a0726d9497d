// Which atoms become variables, and that the others follow them soundly.
#include "energy/crd_map.h"

#include <gmock/gmock.h>

#include <bit>
#include <numeric>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using enum CoordClass;

/// The map of a molecule after a single point; `movable` holds its first atoms, as under PARTIAL.
struct Mapped {
    TestMolecule subject;
    int degreesOfFreedom = 0;

    // The order matters: the run sets up the context and sets a flag that must be cleared
    // afterwards. The constraints on motion are written only then, with the flag that makes them
    // count, and the map is built again from the changed state.
    Mapped(const Structure& structure, const std::string& keywords, const std::vector<int>& movable = {})
        : subject(structure, keywords + " NOOPT") {
        EXPECT_EQ(subject.run(), QLMIN_SUCCESS);
        subject.context().keyFlags &= ~KeyFlag::NoTermZmat;  // which a single point sets
        std::ranges::copy(movable, subject->movable);
        if (!movable.empty()) subject.context().keyFlags |= KeyFlag::Partial;
        rebuild();
    }

    void rebuild() {
        EXPECT_EQ(buildCrdMap(subject.context(), subject.coordinates(), degreesOfFreedom), State::Success);
    }
    const VariableMap& map() const { return subject.context().variables; }

    std::vector<CoordClass> classes() const {
        std::vector<CoordClass> result;
        for (const AtomCoordClass& atom : map().coordClasses) result.push_back(atom.coordClass);
        return result;
    }

    // The result starts at zero, so an atom that no variable moves shows up as a zero vector when
    // `variables` is a direction.
    std::vector<Vec3> expanded(const std::vector<Vec3>& variables) const {
        std::vector<Vec3> xyz(map().crdMap.size());
        updateDependentAtoms(subject.context(), variables, xyz);
        return xyz;
    }
};

std::vector<Vec3> randomVectors(std::size_t count, std::mt19937& random) {
    std::vector<Vec3> vectors(count);
    for (double& value : asDoubles(vectors)) value = std::uniform_real_distribution(-1.0, 1.0)(random);
    return vectors;
}

const Structure hydrogenChloride{"HCl", {{17, {0, 0, 0}}, {1, {0, 0, 1.3}}}, {{0, 1}}};
const Structure ethyne{"ethyne",
                       {{6, {0, 0, 0.6}}, {6, {0, 0, -0.6}}, {1, {0, 0, 1.67}}, {1, {0, 0, -1.67}}},
                       {{0, 1, 3}, {0, 2}, {1, 3}}};
const Structure transDiazene{"diazene",
                             {{7, {0.62, 0, 0}}, {7, {-0.62, 0, 0}}, {1, {0.9, 1, 0}}, {1, {-0.9, -1, 0}}},
                             {{0, 1, 2}, {0, 2}, {1, 3}}};

TEST(VariableMap, TerminalAtomsComeFirstAndKnowTheirAnchors) {
    CapturedOutput output;
    Mapped water(molecule("water"), "NOSYMTRY");
    // Three atoms have nine coordinates, less six for moving and turning as a whole.
    EXPECT_EQ(water.degreesOfFreedom, 3);
    water.subject.context().printLevel = 4;
    water.rebuild();
    // The hydrogens take the first two entries, and the 3 in their last column is the entry of the
    // oxygen, counted from 1, not its atom number. The oxygen has no anchor and shows 0.
    EXPECT_THAT(output.text(), HasSubstr("      (    crdMap   )\n"
                                         "   1: ( -1    H2   3) \n"
                                         "   2: ( -1    H3   3) \n"
                                         "   3: (  0    O1   0) \n"));

    water.subject.context().keyFlags |= KeyFlag::NoTermZmat;
    water.rebuild();
    EXPECT_THAT(water.classes(), ElementsAre(Free, Free, Free));
    // Either atom has just one neighbour, but one of them must stay free to serve as the other's
    // anchor.
    EXPECT_THAT(Mapped(hydrogenChloride, "NOSYMTRY").classes(), ElementsAre(Terminal, Free));
}

TEST(VariableMap, HeldAtomsAreNoVariablesAndHaveNoDirection) {
    const Mapped frozenAnchor(molecule("water"), "NOSYMTRY", {0, 1, 0});
    ASSERT_THAT(frozenAnchor.classes(), ElementsAre(Frozen, Terminal, Frozen));
    // Room for all three entries, though only one is a variable: gathering also stores the
    // position of the frozen oxygen, which the terminal hydrogen needs as its anchor.
    std::vector<Vec3> variables(3);
    gatherVariables(frozenAnchor.map(), frozenAnchor.subject.coordinates(), variables);
    EXPECT_EQ(variables[frozenAnchor.map().crdMap[0].anchorEntry], frozenAnchor.subject.coordinates()[0]);
    EXPECT_THAT(frozenAnchor.expanded({{1, 2, 3}}), ElementsAre(Vec3{}, Vec3{1, 2, 3}, Vec3{}));

    // An anchor in a rigid group, unlike a frozen one, leaves the hydrogen Free instead of
    // Terminal.
    EXPECT_THAT(Mapped(molecule("water"), "NOSYMTRY", {2, 1, 2}).classes(), ElementsAre(RigidGroup, Free, RigidGroup));

    const Mapped nothingMoves(molecule("water"), "NOSYMTRY", {0, 2, 2});
    EXPECT_EQ(nothingMoves.degreesOfFreedom, 0);
    EXPECT_THAT(nothingMoves.expanded({}), testing::Each(Vec3{}));
}

TEST(VariableMap, SymmetryThatTheProblemLacksIsNotUsed) {
    EXPECT_THAT(Mapped(hydrogenChloride, "").classes(), ElementsAre(SymmetryUnique, SymmetryUnique));
    // Freezing one hydrogen makes the two ends of the molecule different, so the atoms fall back
    // to the classes used without symmetry.
    EXPECT_THAT(Mapped(ethyne, "", {1, 1, 1, 0}).classes(), ElementsAre(Free, Free, Terminal, Frozen));

    Mapped damaged(ethyne, "");
    // One unique atom is now listed twice and another not at all, so the list no longer describes
    // the molecule and must be rejected.
    damaged.subject->uniqueAtoms[1] = damaged.subject->uniqueAtoms[0];
    damaged.rebuild();
    EXPECT_FALSE(damaged.map().symmetryUsed);
}

// The counts are those of the totally symmetric vibrations, as in any table of normal modes.
TEST(VariableMap, EveryVariableVectorKeepsThePointGroup) {
    const std::pair<Structure, int> cases[] = {{molecule("methane"), 1},
                                               {molecule("benzene"), 2},
                                               {molecule("allene"), 3},
                                               {molecule("acetonitrile"), 4},
                                               {transDiazene, 3},
                                               {hydrogenChloride, 1},
                                               {ethyne, 2}};
    std::mt19937 random(7);
    for (const auto& [structure, vibrations] : cases) {
        SCOPED_TRACE(structure.name);
        // Turning and renumbering first makes sure that the count does not rest on the orientation
        // or atom order of the input. For ethyne, the two that remain are the C-C stretch and the
        // C-H stretch in step.
        const Mapped mapped(shuffled(tumbled(structure, random), random), "");
        const VariableMap& map = mapped.map();
        EXPECT_EQ(mapped.degreesOfFreedom, vibrations);

        const std::vector<Vec3> xyz = mapped.expanded(randomVectors(map.nVariableAtoms, random));
        for (int atom = 0; atom < std::ssize(xyz); ++atom) {
            for (int k = 0; k < map.symGroupOrder; ++k) {
                // Each atom has 48 slots for its images, which are counted from 1. Applying
                // operation k to the move of an atom must give the move of its image, or a step
                // along the variables would break the symmetry.
                const int image = mapped.subject->symImages[48 * atom + k] - 1;
                EXPECT_LT(pointDistance(map.symOps[k] * xyz[atom], xyz[image]), 1e-12);
            }
        }
    }
}

TEST(VariableMap, ACoordinateThatIsZeroByChanceIsNotFixed) {
    // The atoms lie in the mirror plane, and the first of them at the centroid.
    const Structure planar{"formyl fluoride",
                           {{6, {0, 0, 0}}, {8, {1.2, 0, 0}}, {9, {-0.7, 1.0, 0}}, {1, {-0.5, -1.0, 0}}},
                           {{0, 1, 2}, {0, 2}, {0, 3}}};
    const Mapped mapped(planar, "EXTEND");
    ASSERT_EQ(mapped.map().symGroupOrder, 2);
    // In a group of identity and mirror plane, only the component across the plane is fixed, one
    // bit for each entry. Judging by zero coordinates instead would also fix the other two of the
    // first atom, which sits at the origin.
    for (const uint8_t fixed : mapped.map().fixedComponents) EXPECT_EQ(std::popcount(fixed), 1);
}

TEST(VariableMap, ReducingIsTheTransposeOfExpanding) {
    std::mt19937 random(11);
    for (const char* keywords : {"", "NOSYMTRY"}) {
        const Mapped mapped(molecule("ferrocene"), keywords);
        // These points, one for each ring, follow other atoms, so the maps are tested on more than
        // plain copying.
        EXPECT_EQ(std::ranges::count(mapped.classes(), CentredLigandPoint), 2);
        const std::vector<Vec3> direction = randomVectors(mapped.map().nVariableAtoms, random);
        std::vector<Vec3> gradient = randomVectors(mapped.subject->nAtoms, random);
        const auto dot = [](const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
            return std::inner_product(a.begin(), a.end(), b.begin(), 0.0, std::plus(), vecDot);
        };

        // The slope of the energy along a direction must be the same taken over all atoms or over
        // the variables alone: g · (E d) = (Eᵀ g) · d. With random g and d, a wrong weight or a
        // missing term in either routine makes the two sides differ.
        const double slope = dot(gradient, mapped.expanded(direction));
        std::vector<Vec3> reduced(direction.size());
        reduceToVariables(mapped.subject.context(), gradient, reduced);
        EXPECT_NEAR(dot(reduced, direction), slope, 1e-12);
    }
}

}  // namespace
}  // namespace qlmin::test
