/*
 * Moves atoms so that pairs pass between the touch, near, mid and far classes, and checks that the
 * pair lists, energies and Hessian pattern stay consistent. Classes change by two routes:
 * calcCartesian with Reclassify moves pairs with hysteresis, while sortNonbondedPairs sorts them
 * afresh from the coordinates. The Hessian pattern follows from the lists, so a test that changes
 * constraints or wants a reference pattern calls setUpSparseHessian before evaluating again.
 * Energies are compared with a direct sum or an independent single point.
 */
#include <gmock/gmock.h>

#include <limits>
#include <numeric>

#include "direct_sum.h"
#include "energy/hessian_pattern.h"
#include "forcefield/constraints.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

// Far is what remains when a pair is in none of the three lists, so the answer means something
// only for pairs that are not excluded.
PairClass classOf(const FFContext& ctx, int i, int j) {
    if (hasPair(ctx.pairs.touchPairs, i, j)) return PairClass::Touch;
    if (hasPair(ctx.pairs.nearPairs, i, j)) return PairClass::Near;
    return hasPair(ctx.pairs.midPairs, i, j) ? PairClass::Mid : PairClass::Far;
}

/// Two ions: one pair and nothing else.
Structure ionPair(double distance) { return {.atoms = {{11, {0, 0, 0}, 1}, {17, {distance, 0, 0}, -1}}}; }

Points apart(double distance) { return {{0, 0, 0}, {distance, 0, 0}}; }

TEST(PairClasses, APairChangesClassOnlyBeyondTheHysteresis) {
    TestMolecule ions(ionPair(3), "MMFF94 NOSYMTRY");
    ASSERT_EQ(ions.run(), 0);
    FFContext& ctx = ions.context();
    const double rStar = ctx.nonbonded.vdwOfAtoms(0, 1).vdwRStar;
    using enum PairClass;
    // The order matters, as each step starts from the class left by the one before. Going out, the
    // pair is still Near at 9.3 and turns Mid at 9.4; coming back, it is still Mid at 7.7 and
    // turns Near at 7.6. Between those limits the class depends on where the pair came from.
    const std::vector<std::pair<double, PairClass>> journey{
        {1.3 * rStar, Touch}, {1.33 * rStar, Near}, {9.3, Near},          {9.4, Mid},
        {13.1, Mid},          {13.3, Far},          {10.9, Far},          {10.7, Mid},
        {7.7, Mid},           {7.6, Near},          {1.21 * rStar, Near}, {1.19 * rStar, Touch}};
    for (const auto& [distance, expected] : journey) {
        SCOPED_TRACE(distance);
        // Read before the evaluation, which updates the lists.
        const PairClass before = classOf(ctx, 0, 1);
        const ClassChanges changes = calcCartesian(ctx, apart(distance), Request::Hessian | Request::Reclassify);
        EXPECT_EQ(classOf(ctx, 0, 1), expected);
        EXPECT_EQ(changes.any, before != expected);
        EXPECT_EQ(changes.touchBoundary, (before == Touch) != (expected == Touch));
        // A far pair has no block in the pattern, so the only pair of this system comes and goes
        // with its class.
        EXPECT_EQ(ctx.hessian.nHessPairs, expected == Far ? 0 : 1);
        EXPECT_NEAR(totalEnergy(ctx), directSum(ctx, apart(distance)), 1e-9);
    }
    // A fresh sort ignores history: 8.49 is Near straight after 8.5 was Mid. A distance exactly on
    // a boundary belongs to the outer class, as 8.5 and 12 show.
    for (const auto& [distance, expected] : {std::pair{8.5, Mid}, {8.49, Near}, {12, Far}, {11.99, Mid}}) {
        ASSERT_EQ(sortNonbondedPairs(ctx, apart(distance)), State::Success);
        EXPECT_EQ(classOf(ctx, 0, 1), expected) << distance;
    }
}

TEST(PairClasses, MovesAreReported) {
    TestMolecule ions(ionPair(8), "MMFF94 NOSYMTRY");
    ASSERT_EQ(ions.run(), 0);
    ions.context().printLevel = 4;
    CapturedOutput output;
    // From 8 to 8.1 the pair stays within the near class, and a call that moves nothing must print
    // nothing.
    calcCartesian(ions.context(), apart(8.1), Request::Reclassify);
    EXPECT_EQ(output.take(), "");
    // 10 is past the point where a near pair turns Mid but short of where a mid pair turns Far, so
    // exactly one move is reported. The report counts atoms from 1.
    calcCartesian(ions.context(), apart(10), Request::Reclassify);
    EXPECT_THAT(output.text(), HasSubstr(" 1 atom-pairs have changed classes.\ntouch->near :   0\n"));
    EXPECT_THAT(output.text(), HasSubstr("near ->mid  :   1\n   [  1,  2]\n"));
    EXPECT_THAT(output.text(), HasSubstr("Touching  :    0  Mid Pairs:    1\nNear Pairs:    0  Far Pairs:    0\n"));
}

TEST(PairClasses, ReclassifyingReturnsTheSecondDerivativesOfTheNewPattern) {
    // With 7 the mid pairs have blocks in the pattern, with 6 they do not, as the count below
    // shows.
    for (const int Mtype : {6, 7}) {
        TestMolecule subject(waters(64, 4), "MMFF94 NOSYMTRY");
        ASSERT_EQ(subject.run(), 0);
        FFContext& ctx = subject.context();
        ctx.hessian.Mtype = Mtype;
        Points xyz = pointsOf(subject);
        // Stretching x while squeezing y changes distances in both directions, so pairs can leave
        // and enter a class in one step.
        for (Vec3& point : xyz) point = {1.2 * point.x, 0.85 * point.y, point.z};

        ASSERT_TRUE(calcCartesian(ctx, xyz, Request::Hessian | Request::Reclassify).touchBoundary);
        EXPECT_NEAR(nonbondedEnergy(ctx), directSum(ctx, xyz), 1e-7);
        // A copy, because setUpSparseHessian rebuilds the Hessian in the context.
        const SparseHessian returned = ctx.hessian;
        EXPECT_EQ(returned.nHessPairs, ctx.pairs.excludedPairs.pairCount() + ctx.pairs.touchPairs.pairCount() +
                                           ctx.pairs.nearPairs.pairCount() +
                                           (Mtype == 7 ? ctx.pairs.midPairs.pairCount() : 0));

        // Builds the pattern again from the new lists and evaluates without reclassifying. If the
        // first call had returned derivatives on the old pattern, the two would differ.
        ASSERT_EQ(setUpSparseHessian(ctx), State::Success);
        calcCartesian(ctx, xyz, Request::Hessian);
        ASSERT_EQ(ctx.hessian.hessColumns, returned.hessColumns);
        // Compares without a tolerance: both evaluations are expected to give identical numbers,
        // not just close ones.
        const auto same = [](const Mat3& a, const Mat3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        EXPECT_TRUE(std::ranges::equal(ctx.hessian.hessValues, returned.hessValues, same));
        EXPECT_TRUE(std::ranges::equal(ctx.hessian.nbDiagBlocks, returned.nbDiagBlocks, same));
    }
}

TEST(PairClasses, FrozenPairsStayOutUntilTheConstraintsAreCleared) {
    // The first 90 of 192 atoms, which is 30 whole waters.
    std::vector<int> frozen(90);
    std::iota(frozen.begin(), frozen.end(), 0);
    TestMolecule subject(waters(64, 4), "MMFF94 NOSYMTRY PARTIAL OPT OPTCYCLE=1", {}, frozen);
    ASSERT_LE(subject.run(), QLMIN_NOT_CONVERGED);
    FFContext& ctx = subject.context();
    const Points xyz = pointsOf(subject);
    ASSERT_EQ(setConstraints(ctx, {}, xyz), State::Success);

    // Taken while the frozen pairs are out of the lists; clearing the constraints below brings
    // them back.
    const double withoutFrozen = directSum(ctx, xyz);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(calcCartesian(ctx, xyz, Request::Hessian | Request::Reclassify).any);
        EXPECT_NEAR(nonbondedEnergy(ctx), withoutFrozen, 1e-8);
        // Atoms 0 and 1 are bonded, yet both are frozen, so even their block is left out.
        EXPECT_EQ(ctx.hessian.findBlock(0, 1), -1);
        // The second pass runs on freshly sorted lists, which must not let the frozen pairs back
        // in.
        ASSERT_EQ(sortNonbondedPairs(ctx, xyz), State::Success);
    }

    ASSERT_EQ(clearConstraints(ctx, xyz), State::Success);
    calcCartesian(ctx, xyz, Request::Energy);
    EXPECT_NEAR(totalEnergy(ctx), singlePoint(subject.structure(), "MMFF94"), 1e-8);
}

TEST(PairClasses, WildCoordinatesLeaveNoTraceOnLaterEnergies) {
    using Limits = std::numeric_limits<double>;
    for (const char* keywords : {"", "FARMPM", "BOXPBC", "SOLVENT=SASA_FG"}) {
        TestMolecule subject(waters(8, 9), std::string("MMFF94 NOSYMTRY ") + keywords);
        ASSERT_EQ(subject.run(), 0);
        FFContext& ctx = subject.context();
        for (const double wild : {0.0, 1e7, -1e200, Limits::infinity(), Limits::quiet_NaN()}) {
            Points xyz = pointsOf(subject);
            // Seven atoms are two whole waters and one atom of a third, so a molecule is torn
            // apart as well. They all land on one point, which gives zero distances even when the
            // coordinate itself is harmless.
            std::fill_n(xyz.begin(), 7, Vec3{wild, wild, 0});
            calcCartesian(ctx, xyz, Request::Hessian | Request::Reclassify);
            // Sorting has to succeed even on infinite or NaN coordinates. The energies there are
            // not checked, only that the next good geometry is unaffected.
            ASSERT_EQ(sortNonbondedPairs(ctx, xyz), State::Success);
            calcCartesian(ctx, xyz, Request::Hessian);

            // Needed before the evaluation, since the lists still describe the wild coordinates.
            ASSERT_EQ(sortNonbondedPairs(ctx, subject.coordinates()), State::Success);
            calcCartesian(ctx, subject.coordinates(), Request::Hessian);
            EXPECT_NEAR(totalEnergy(ctx), subject->finalEnergy, 1e-10) << keywords << " after " << wild;
        }
    }
}

TEST(HessianPattern, NamesEachPairsClassAndHoldsConstrainedFarPairs) {
    const Structure chain = molecule("hexadecanol");
    TestMolecule subject(chain, "MMFF94 NOSYMTRY");
    ASSERT_EQ(subject.run(), 0);
    FFContext& ctx = subject.context();
    calcCartesian(ctx, subject.coordinates(), Request::Hessian);
    // findBlock gives -1 for a pair without a block, and at() then throws instead of reading out
    // of range.
    const auto blockClass = [&](int i, int j) { return ctx.hessian.hessPairClass.at(ctx.hessian.findBlock(i, j)); };
    EXPECT_EQ(blockClass(0, 1), HessPairClass::Bonded);
    EXPECT_EQ(blockClass(0, 2), HessPairClass::Other);
    EXPECT_EQ(blockClass(0, 3), HessPairClass::OneFour);
    forEachPair(ctx.pairs.touchPairs, [&](int i, int j) { EXPECT_EQ(blockClass(i, j), HessPairClass::Touch); });
    forEachPair(ctx.pairs.nearPairs, [&](int i, int j) { EXPECT_EQ(blockClass(i, j), HessPairClass::Near); });
    forEachPair(ctx.pairs.midPairs, [&](int i, int j) { EXPECT_EQ(blockClass(i, j), HessPairClass::Mid); });

    // Shows that the pair has no block of its own, so the one found at the end comes from the
    // constraint.
    ASSERT_EQ(ctx.hessian.findBlock(0, 16), -1);
    ctx.keyFlags |= KeyFlag::Constrain;
    // Constraints count atoms from 1, so 1 and 17 are the pair 0 and 16 tested here.
    const std::array constraint{MmConstraint{QLMIN_CONS_DISTANCE, {1, 17}, 10, 0}};
    ASSERT_EQ(setConstraints(ctx, constraint, subject.coordinates()), State::Success);
    ASSERT_EQ(setUpSparseHessian(ctx), State::Success);
    EXPECT_EQ(blockClass(0, 16), HessPairClass::Other);
}

}  // namespace
}  // namespace qlmin::test
