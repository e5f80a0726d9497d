/*
 * Checks the non-bonded energy from single formulas up to whole systems. The potentials and the
 * charge smoothing are tested at distances with known answers, then the energy summed over the
 * pair classes is compared with a direct sum for several force fields, cutoffs and boxes. The last
 * two tests use finite differences: one for the gradient where two periodic images tie, the other
 * for the gradient and the diagonal Hessian blocks when some pairs have no block of their own.
 */
#include <gtest/gtest.h>

#include "direct_sum.h"
#include "energy/charge_smoothing.h"
#include "energy/pair_potentials.h"
#include "energy/periodic_box.h"

namespace qlmin::test {
namespace {

TEST(PairEnergy, PotentialsHaveTheirKnownValuesAndMinima) {
    EXPECT_NEAR(buffered147(2.5, 3.6, 0.2).value, 7.70, 0.005);
    // With x = (3.6 / 2.5)^6 = 8.916, the energy is 0.2 * (x * x - 2 * x) = 12.33. At r = 3.6, x
    // is 1 and the energy is minus the well depth.
    EXPECT_NEAR(lennardJones(2.5, 3.6, 0.2).value, 12.33, 0.005);
    EXPECT_NEAR(buffered147(3.6, 3.6, 0.2).value, -0.2, 1e-9);
    EXPECT_NEAR(lennardJones(3.6, 3.6, 0.2).value, -0.2, 1e-14);
    EXPECT_NEAR(lennardJones(3.6, 3.6, 0.2).slope, 0, 1e-14);
}

TEST(PairEnergy, SmoothedChargesVanishToSecondOrderAtTheCutoff) {
    EXPECT_NEAR(setChargeSmoothingBuffered(8, 10, 0).A, 2.80357e-3, 1e-8);
    for (const SmoothedCoulomb law : {SmoothedCoulomb{coulombBuffer, 8, 10, setChargeSmoothingBuffered(8, 10, 0)},
                                      SmoothedCoulomb{0, 8, 10, setChargeSmoothing(8, 10, 0)}}) {
        const Curve end = law(10, 1);
        // One number for three conditions: value, slope and curvature must all vanish, or the
        // Hessian would jump as a pair crosses the cutoff.
        EXPECT_NEAR(std::hypot(end.value, end.slope, end.curvature), 0, 1e-15);
        // Exactly zero past the cutoff, not merely small.
        EXPECT_EQ(law(10.01, 1).value, 0);
    }
    // With equal limits there is no interval to smooth over, and a plain shift remains: 1/3 - 1/9
    // at a distance of 3.
    const SmoothedCoulomb abrupt{0, 9, 9, setChargeSmoothing(9, 9, 0)};
    EXPECT_NEAR(abrupt(3, 1).value, 1.0 / 3 - 1.0 / 9, 1e-15);
}

TEST(PairEnergy, ClassesAddUpToTheDirectSum) {
    struct Case {
        const char* keywords;
        Vec3 box;
    };
    const std::vector<Case> cases{{"MMFF94", {}},
                                  {"MMFF94 FARELECT", {}},
                                  {"MMFF94 FARELECT=11", {}},
                                  {"MMFF94 BOXPBC", {26, 21, 22}},
                                  {"MMFF94 BOXPBC FARELECT=11", {26, 0, -1}},
                                  {"MMFFUB LONGVDW", {}},
                                  {"MMFFUB", {}},
                                  {"MMFFUB BOXPBC", {26, 21, 22}},
                                  {"SYBYL", {}},
                                  {"XONLY BOXPBC", {26, 21, 22}}};
    for (const Structure& structure : {molecule("hexadecanol"), waters(64, 5.2)}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(each.keywords);
            TestMolecule subject(structure, std::string("NOSYMTRY ") + each.keywords);
            // The box has to be in place before run.
            for (int axis = 0; axis < 3; ++axis) subject->boxSize[axis] = each.box[axis];
            ASSERT_EQ(subject.run(), 0);
            const Points xyz = pointsOf(subject);
            // Summed after run, because the direct sum takes its parameters from the context.
            const double expected = directSum(subject.context(), xyz);
            // The energy must not depend on how many derivatives are requested with it.
            for (const uint32_t level : {Request::Energy, Request::Gradient, Request::Hessian}) {
                calcCartesian(subject.context(), xyz, level);
                // Relative for large energies and absolute near zero: an energy of 1000 may be off
                // by about 1e-5.
                EXPECT_NEAR(nonbondedEnergy(subject.context()), expected, 1e-8 * (1 + std::abs(expected)));
            }
        }
    }
}

TEST(PairEnergy, APartnerHalfABoxAwayIsSeenOnTheFarSide) {
    // Of two images at the same distance the one that goes away from zero wins: a partner half a box to the right is
    // seen half a box to the left. So the gradient is the slope of moving the partner on to the right.
    constexpr double box = 8;
    const Structure water = molecule("water");
    Structure pair = water;
    for (app::Atom atom : water.atoms) {
        atom.position[0] += box / 2;
        pair.atoms.push_back(atom);
    }
    // The second water's atoms follow the three of the first, so its bonds are the same ones moved
    // up by 3.
    for (const app::Bond& bond : water.bonds) pair.bonds.push_back({bond.from + 3, bond.to + 3, bond.type});
    TestMolecule subject(pair, "MMFF94 NOSYMTRY BOXPBC");
    subject->boxSize[0] = box;
    ASSERT_EQ(subject.run(), 0);
    FFContext& ctx = subject.context();

    const PeriodicBox periodic(ctx);
    for (const double turns : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5}) {
        // The sign flips at a tie: 0.5 turns is +4 and comes back as -4, while -1.5 turns is -12
        // and comes back as +4.
        EXPECT_EQ(periodic.nearestImage({turns * box, 0, 0}).x, std::copysign(box / 2, -turns)) << turns;
    }
    // The largest number below one half. It must come back unchanged, which shows that only the
    // exact tie is flipped.
    const double belowHalf = std::nextafter(0.5, 0.0) * box;
    EXPECT_EQ(periodic.nearestImage({belowHalf, 0, 0}).x, belowHalf);
    EXPECT_EQ(periodic.nearestImage({-belowHalf, 0, 0}).x, -belowHalf);

    // On a grid of 1/1024 Å the partners lie exactly half a box apart, and no other pair comes near a tie.
    Points xyz = pointsOf(subject);
    for (int atom = 0; atom < 3; ++atom) {
        // Multiples of 1/1024 take the added 4 without rounding, so the tie is exact. A rounding
        // error in the last bit could pick the other image.
        for (int axis = 0; axis < 3; ++axis) xyz[atom][axis] = std::round(1024 * xyz[atom][axis]) / 1024;
        xyz[atom + 3] = xyz[atom] + Vec3{box / 2, 0, 0};
    }
    calcCartesian(ctx, xyz, Request::Gradient);
    // Moving the whole partner along x changes the energy by the sum of its atoms' x gradients.
    double slope = 0;
    for (int atom = 3; atom < 6; ++atom) slope += ctx.energy.totalGradient(atom).x;
    const auto energyWithPartnerMoved = [&](double step) {
        Points moved = xyz;
        for (int atom = 3; atom < 6; ++atom) moved[atom].x += step;
        calcCartesian(ctx, moved, Request::Energy);
        return totalEnergy(ctx);
    };
    constexpr double step = 1e-4;
    const double here = energyWithPartnerMoved(0);
    // The energy has a kink at the tie, so a central difference would average the two sides. This
    // one-sided formula uses only points to the right and is still accurate to second order in the
    // step.
    const double right = (4 * energyWithPartnerMoved(step) - energyWithPartnerMoved(2 * step) - 3 * here) / (2 * step);
    const double left = (3 * here - 4 * energyWithPartnerMoved(-step) + energyWithPartnerMoved(-2 * step)) / (2 * step);
    EXPECT_NEAR(slope, right, 1e-5 * (1 + std::abs(right)));
    // Makes sure the kink is really there; with equal slopes the check above could not tell which
    // image was used.
    EXPECT_GT(std::abs(right - left), 1);  // kcal/mol/Å: the two images pull the other way
}

TEST(PairEnergy, PairsOutsideThePatternStillGiveExactDiagonalBlocks) {
    for (const char* keywords : {"MMFF94 NOSYMTRY", "MMFF94 NOSYMTRY FARELECT=11"}) {
        TestMolecule subject(waters(27, 5.2), keywords);
        ASSERT_EQ(subject.run(), 0);
        FFContext& ctx = subject.context();
        // Without far pairs there would be nothing outside the pattern to test.
        ASSERT_GT(ctx.pairs.nFarPairs(), 0);
        ctx.hessian.Mtype = 6;
        // Mtype has just changed, so the pattern built during run no longer fits and is marked for
        // rebuilding.
        ctx.hessian.stale = true;
        // Each call starts again from the subject's coordinates, so steps do not add up.
        // Reclassify is not requested, which keeps pairs in their classes between the two sides of
        // a difference.
        const auto evaluateAt = [&](int atom, int axis, double step, uint32_t request) {
            Points xyz = pointsOf(subject);
            xyz[atom][axis] += step;
            calcCartesian(ctx, xyz, request);
            return std::pair{totalEnergy(ctx), ctx.energy.totalGradient(atom)};
        };
        constexpr double step = 1e-5;
        for (const int atom : {0, 40, 80}) {
            for (int axis = 0; axis < 3; ++axis) {
                const auto [above, gradientAbove] = evaluateAt(atom, axis, step, Request::Gradient);
                const auto [below, gradientBelow] = evaluateAt(atom, axis, -step, Request::Gradient);
                // This evaluation at the unmoved geometry must come after the two displaced ones,
                // because the diagonal block read below is the one it leaves in the context.
                EXPECT_NEAR(evaluateAt(atom, axis, 0, Request::Hessian).second[axis], (above - below) / (2 * step),
                            1e-6);
                // Differences of the atom's own gradient give one row of its diagonal block,
                // including the share of pairs that have no block.
                const Vec3 row = (gradientAbove - gradientBelow) / (2 * step);
                EXPECT_LT(pointDistance(ctx.hessian.totalDiagonalBlock(atom)[axis], row), 1e-5);
            }
        }
    }
}

}  // namespace
}  // namespace qlmin::test
