// Constraints and rigid groups: what they put in the place of the force field, and that it comes back whole.
#include "forcefield/constraints.h"

#include <gmock/gmock.h>

#include <limits>

#include "common/fixtures.h"
#include "energy/calc_eg.h"
#include "support/constants.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

/// A molecule that is set up, and open to constraints and frozen atoms.
struct Prepared {
    TestMolecule subject;

    // The keywords begin with a space because they are joined to those of a test. NOOPT leaves the
    // geometry unoptimised, so tests can work out goals from distances and angles of the starting
    // structure.
    explicit Prepared(const std::string& name, const std::string& keywords = "")
        : subject(molecule(name), keywords + " NOOPT NOSYMTRY") {
        EXPECT_EQ(subject.run(), QLMIN_SUCCESS);
        // Raised only after the run, so the set-up itself sees neither constraints nor frozen
        // atoms. Each test then adds them by hand and can compare with the plain force field.
        ctx().keyFlags |= KeyFlag::Constrain | KeyFlag::Partial;
    }

    FFContext& ctx() const { return subject.context(); }
    std::span<Vec3> xyz() const { return subject.coordinates(); }
    // Only marks the atoms. The terms between them are dropped by the next install, so a test has
    // to freeze first and install afterwards, if need be with an empty list.
    void freezeFirst(int count) const { std::fill_n(subject->movable, count, Movable::Frozen); }
    void install(const std::vector<MmConstraint>& constraints) const {
        EXPECT_EQ(setConstraints(ctx(), constraints, xyz()), State::Success);
    }
    // Evaluates anew at the present coordinates. The gradient of the same evaluation stays in the
    // context, so totalGradient must be read before the next call.
    EnergyComponents energies(uint32_t request = Request::Gradient) const {
        calcCartesian(ctx(), xyz(), request);
        return ctx().energy.energyComponents;
    }
};

// Atoms count from 1, unlike the indices into xyz(). A scale of 0 takes the default force
// constant, 500 for a distance; a positive scale is the constant itself; a negative one is
// relative, and -1 gives 1000.
MmConstraint distance(int a, int b, double goal, double scale = 0) {
    return {QLMIN_CONS_DISTANCE, {a, b}, goal, scale};
}
// The vertex is b, and the goal is in degrees.
MmConstraint angle(int a, int b, int c, double goal, double scale = 0) {
    return {QLMIN_CONS_ANGLE, {a, b, c}, goal, scale};
}
MmConstraint dihedral(int a, int b, int c, int d, double goal, double scale = 0) {
    return {QLMIN_CONS_DIHEDRAL, {a, b, c, d}, goal, scale};
}
MmConstraint planar(int a, int b, int c, int d) { return {QLMIN_CONS_PLANAR, {a, b, c, d}, 0, 0}; }

TEST(Constraints, ClearingRestoresEveryComponentAndTheGradient) {
    // The list repeats the bond 1-2, the angle 1-2-3 and the dihedral 1-2-3-4 with their atoms
    // reversed and with other goals, so that two constraints compete for one term. The highest
    // number, 15, is the last atom of butanol, the smallest molecule below.
    const std::vector<MmConstraint> constraints{
        distance(1, 2, 1.7), distance(2, 1, 1.8),      distance(1, 4, 3),        distance(1, 5, 4),
        distance(3, 15, 4),  angle(3, 2, 1, 100),      angle(1, 2, 3, 110),      angle(2, 1, 8, 170),
        planar(3, 2, 4, 1),  dihedral(4, 3, 2, 1, 60), dihedral(1, 2, 3, 4, 70), planar(1, 5, 9, 12)};
    const std::pair<const char*, const char*> cases[] = {
        {"butanol", ""}, {"paracetamol", ""}, {"paracetamol", "SYBYL"}, {"hexadecanol", ""}, {"ferrocene", ""}};
    for (const auto& [name, keywords] : cases) {
        SCOPED_TRACE(name);
        const Prepared prepared(name, keywords);
        FFContext& ctx = prepared.ctx();
        const EnergyComponents before = prepared.energies();
        const Vec3 gradient = ctx.energy.totalGradient(1);
        const int nPairs = ctx.pairs.nNonbondedPairs;

        // Freezing makes the install drop rigid terms as well as replace constrained ones, so
        // clearing has two kinds of change to undo.
        prepared.freezeFirst(7);
        prepared.install(constraints);
        const EnergyComponents constrained = prepared.energies();
        EXPECT_GT(constrained[Slot::Constraints], 1);
        // A second install must start from the full force field again. If it worked on the terms
        // left by the first, the displaced ones would be lost or the constraints counted twice.
        prepared.install(constraints);
        EXPECT_EQ(prepared.energies(), constrained) << "installed twice";

        ASSERT_EQ(clearConstraints(ctx, prepared.xyz()), State::Success);
        // Compared exactly, without a tolerance: terms have to come back with their old values,
        // not merely with nearly the same sum. This evaluation also refills the gradient that the
        // next line reads.
        EXPECT_EQ(prepared.energies(), before);
        EXPECT_EQ(ctx.energy.totalGradient(1), gradient);
        EXPECT_EQ(ctx.pairs.nNonbondedPairs, nPairs);
    }
}

TEST(Constraints, EachKindHasItsForceConstantAndReplacesItsTerm) {
    const Prepared butanol("butanol");
    const EnergyComponents free = butanol.energies();
    const auto x = butanol.xyz();
    const double r = pointDistance(x[0], x[1]);
    const double theta = bondAngle(x[0], x[1], x[2]);
    const double phi = dihedralAngle(x[0], x[1], x[2], x[3]) * degreesPerRadian;
    // Half of 143.9325 is the 71.96625 of the distances. The angle constraint is harmonic in the
    // cosine, and since cos 90° is 0 the deviation from a goal of 90° is cos θ itself. The value
    // is for a constant of 0.01 per square degree, which the default multiplies by 5.
    const double rightAngle = 143.9325 * 0.01 * square(degreesPerRadian) * square(std::cos(theta)) / 2;

    // Each goal lies a round step from the present geometry: 0.1 Å off with the default gives
    // 71.96625 · 500 · 0.1² ≈ 359.8. A dihedral a quarter turn off costs its force constant.
    // Negative scales are not in proportion to each other: -0.03 gives 15, while -1 gives 1000.
    const std::tuple<MmConstraint, double, int> cases[] = {
        {distance(2, 1, r + 0.1), 71.96625 * 500 * 0.01, Slot::Stretch},
        {distance(1, 2, r + 0.1, -1), 71.96625 * 1000 * 0.01, Slot::Stretch},
        {distance(1, 4, pointDistance(x[0], x[3]) - 1, 3), 71.96625 * 3, Slot::Vdw14},
        {angle(3, 2, 1, 90), 5 * rightAngle, Slot::Bend},
        {dihedral(1, 2, 3, 4, phi + 90), 500, Slot::Torsion},
        {dihedral(4, 3, 2, 1, phi + 90, -0.03), 15, Slot::Torsion},
        {dihedral(1, 2, 3, 4, phi + 90, -1), 1000, Slot::Torsion},
        {dihedral(1, 2, 3, 4, phi + 90, 2), 2, Slot::Torsion}};
    for (const auto& [constraint, energy, replaced] : cases) {
        // Each install replaces the one before, so the slot holds the energy of this constraint
        // alone. The coordinates never change, and a difference in the other slot can therefore
        // only come from the displaced term.
        butanol.install({constraint});
        const EnergyComponents constrained = butanol.energies();
        EXPECT_NEAR(constrained[Slot::Constraints], energy, 1e-8 * energy);
        EXPECT_NE(constrained[replaced], free[replaced]);
    }
}

TEST(Constraints, APlanarOneTakesOverTheTermOfItsCentreInAnyOrder) {
    const Prepared acetamide("acetamide");
    // A reference, so it shows the list as the install leaves it; the first term is copied below
    // because its entry is overwritten.
    const auto& terms = acetamide.ctx().terms.oopAtoms;
    const std::size_t count = terms.size();
    const OopTerm first = terms.at(0);
    // The atoms are given as l, j, i, k, and 1 is added to turn indices into atom numbers. An
    // unchanged count shows that the term was taken over and not joined by a second one.
    acetamide.install({planar(first.l + 1, first.j + 1, first.i + 1, first.k + 1)});
    EXPECT_EQ(terms.size(), count);
    EXPECT_EQ(terms[0].oopK, 10);
}

TEST(Constraints, MalformedOnesAreIgnored) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const Prepared butanol("butanol");
    const EnergyComponents before = butanol.energies();
    butanol.ctx().printLevel = 3;
    // Butanol has 15 atoms, so 0 and 16 lie just outside the range on either side. The others
    // repeat an atom, have a goal or scale that is not finite, or name a kind 7. The install still
    // reports success.
    butanol.install({distance(0, 1, 1), distance(1, 16, 1), distance(2, 2, 1), distance(1, 2, nan),
                     distance(1, 2, 1, infinity), angle(1, 2, 1, 90), angle(1, 2, 3, infinity), planar(1, 2, 3, 0),
                     dihedral(1, 2, 3, std::numeric_limits<int>::min(), 0), MmConstraint{7, {1, 2, 3, 4}, 1, 0}});
    EXPECT_EQ(butanol.energies(), before);
}

TEST(Constraints, PairsThatWereTakenOutStayOutWhenOthersChangeClass) {
    const Prepared prepared("hexadecanol");
    prepared.freezeFirst(17);
    prepared.install({distance(17, 47, 3), distance(14, 51, 4)});
    const double installed = prepared.energies()[Slot::Total];
    // The result is dropped on purpose: this call has the pairs sorted into their classes again,
    // and the plain evaluation after it shows whether a pair of two frozen atoms or a constrained
    // pair slipped back in.
    prepared.energies(Request::Gradient | Request::Reclassify);
    EXPECT_EQ(prepared.energies()[Slot::Total], installed);
}

TEST(Constraints, HidingRigidTermsLeavesTheForcesOnFreeAtoms) {
    for (const char* name : {"paracetamol", "acetonitrile", "ferrocene"}) {
        SCOPED_TRACE(name);
        const Prepared prepared(name);
        const FFContext& ctx = prepared.ctx();
        const double whole = prepared.energies()[Slot::Total];
        std::vector<Vec3> gradient;
        for (int atom = 0; atom < ctx.nAtoms; ++atom) gradient.push_back(ctx.energy.totalGradient(atom));

        // Multiplied before dividing, since 2 / 3 alone would be 0 in integers. Of the 6 atoms of
        // acetonitrile 4 are frozen, so terms within the frozen part, across the border and among
        // free atoms all occur.
        const int nFrozen = 2 * ctx.nAtoms / 3;
        prepared.freezeFirst(nFrozen);
        prepared.install({});
        // The energy changes by the terms among frozen atoms, which are constant. They exert no
        // force on free atoms, so those gradients must agree below.
        EXPECT_NE(prepared.energies()[Slot::Total], whole);
        for (int atom = nFrozen; atom < ctx.nAtoms; ++atom) {
            EXPECT_LT(pointDistance(ctx.energy.totalGradient(atom), gradient[atom]), 1e-10);
        }

        // With no free atom left every term is rigid, and the energy is exactly 0 rather than
        // small.
        prepared.freezeFirst(ctx.nAtoms);
        prepared.install({});
        EXPECT_EQ(prepared.energies()[Slot::Total], 0);
        EXPECT_EQ(ctx.pairs.nNonbondedPairs, 0);
    }
}

TEST(Constraints, AnOptimisationMeetsThemAndEndsOnTheForceFieldAlone) {
    // Here atoms count from 0, as the coordinates do. In the second case atom 0 is frozen too, so
    // atom 4 has to do the moving.
    const std::tuple<const char*, Constraint, std::vector<int>> cases[] = {
        {"butanol", {{0, 3}, 3.2}, {}}, {"butanol", {{0, 4}, 4.4}, {0, 1, 2, 5}}, {"ferrocene", {{0, 1}, 1.8}, {}}};
    for (const auto& [name, constraint, frozen] : cases) {
        SCOPED_TRACE(name);
        TestMolecule subject(molecule(name), "OPT CONSTRAIN PARTIAL", {constraint}, frozen);
        ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
        const auto x = subject.coordinates();
        EXPECT_NEAR(pointDistance(x[constraint.atoms[0]], x[constraint.atoms[1]]), constraint.goal, 1e-3);
        // The final energy equals that of a fresh single point without constraints, so the penalty
        // that held the distance is not part of it.
        EXPECT_NEAR(subject->finalEnergy, singlePoint(subject.structure(), ""), 1e-6);
    }
}

TEST(Constraints, HoldALigandPointAwayFromItsCentroid) {
    TestMolecule ferrocene(molecule("ferrocene"), "OPT CONSTRAIN", {{{1, 7}, 3.7}});
    ASSERT_EQ(ferrocene.run(), QLMIN_SUCCESS);
    EXPECT_NEAR(pointDistance(ferrocene.coordinates()[1], ferrocene.coordinates()[7]), 3.7, 1e-3);
}

TEST(Constraints, AreReportedWithWhatTheyDisplace) {
    CapturedOutput output;
    const Prepared butanol("butanol");
    // Freezing C1, C2 and C3 makes two bonds rigid, C1-C2 and C2-C3, and one angle, which are the
    // counts reported below.
    butanol.freezeFirst(3);
    butanol.ctx().printLevel = 3;
    // Given from O5 to C2 but reported from C2 to O5: the listing turns the dihedral round.
    butanol.install({dihedral(5, 4, 3, 2, 60, -0.03)});
    EXPECT_THAT(output.text(), HasSubstr("Zeroing rigid bond force:   C2 -  C3\n"
                                         "Dropped 2 rigid bond forces\n"
                                         "Dropping rigid angle force:   C1 -  C2 -  C3\n"
                                         "Dropped 1 rigid angle forces\n"));
    EXPECT_THAT(output.text(), HasSubstr("    Dihedral   :   C2 -  C3 -  C4 -  O5  th=   60.000  sigma =   -0.03\n"
                                         "                       Overriding previous torsion term\n"));
}

}  // namespace
}  // namespace qlmin::test
