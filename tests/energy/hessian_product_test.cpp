// The Hessian over the variables, as a product and as the preconditioner.
#include "energy/hessian_product.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/variable_point.h"
#include "energy/hessian_pattern.h"
#include "energy/pcg_hessian.h"

namespace qlmin::test {
namespace {

struct Case {
    const char* molecule;
    const char* keywords;
    bool symmetric;
    std::vector<int> frozenAtoms;
};

const Case cases[] = {
    {"butanol", "MMFF94 NOSYMTRY", false},
    {"paracetamol", "MMFF94 NOSYMTRY PARTIAL", false, {0, 3, 12}},
    {"water", "MMFF94", true},
    {"ammonia", "MMFF94", true},
    {"methane", "MMFF94", true},
    {"ethane", "MMFF94", true},
    {"allene", "MMFF94", true},
    {"benzene", "MMFF94", true},
    {"ferrocene", "MMFF94 NOSYMTRY", false},
    {"ferrocene", "MMFF94", true},
};

std::vector<Vec3> productWith(const FFContext& ctx, std::span<const Vec3> direction) {
    ProductWork work(ctx.nAtoms);
    std::vector<Vec3> product(direction.size());
    calcHD(ctx, direction, product, work);
    return product;
}

void expectNear(std::span<const Vec3> actual, std::span<const Vec3> expected, double tolerance) {
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_LT(pointDistance(actual[i], expected[i]), tolerance) << i;
}

std::vector<Vec3> asRows(std::span<const Mat3> blocks) {
    std::vector<Vec3> rows;
    for (const Mat3& block : blocks) rows.insert(rows.end(), {block.x, block.y, block.z});
    return rows;
}

/// (g(x + h·direction) - g(x - h·direction)) / 2h over the variables.
std::vector<Vec3> gradientDifference(const VariablePoint& point, std::span<const Vec3> direction) {
    constexpr double h = 1e-5;
    std::vector<Vec3> difference(direction.size());
    for (const double step : {h, -h}) {
        std::vector<Vec3> x = point.x, g = point.g;
        for (std::size_t i = 0; i < direction.size(); ++i) x[i] += step * direction[i];
        point.evaluate(x, g);
        for (std::size_t i = 0; i < direction.size(); ++i) difference[i] += g[i] / (2 * step);
    }
    return difference;
}

/// Leaves the second derivatives as the last stage of an optimisation forms them, where only products are wanted.
void prepareAsTheLastStage(const VariablePoint& point) {
    FFContext& ctx = point.ctx();
    ctx.hessian.Mtype = 6;
    ctx.hessian.pcgLevel = 5;
    ctx.hessian.productsOnly = true;
    ASSERT_EQ(setUpSparseHessian(ctx), State::Success);
    std::vector<Vec3> g = point.g;
    point.evaluate(point.x, g, Request::Hessian);
}

TEST(HessianProduct, EqualsTheDenseProduct) {
    std::mt19937 random(1);
    const VariablePoint point(molecule("hexadecanol"), "MMFF94 NOSYMTRY");
    const FFContext& ctx = point.ctx();
    const std::vector<Vec3> direction = point.randomDirection(random);

    std::vector<Vec3> expected(direction.size());
    for (int row = 0; row < ctx.nAtoms; ++row) {
        for (int column = 0; column < ctx.nAtoms; ++column) {
            const int a = ctx.variables.crdMap[row].atom;
            const int b = ctx.variables.crdMap[column].atom;
            if (a == b) {
                expected[row] += ctx.hessian.totalDiagonalBlock(a) * direction[column];
            } else if (const int place = ctx.hessian.findBlock(std::min(a, b), std::max(a, b)); place >= 0) {
                const Mat3& block = ctx.hessian.hessValues[place];
                expected[row] += (a < b ? block : transposed(block)) * direction[column];
            }
        }
    }
    expectNear(productWith(ctx, direction), expected, 1e-9);
}

TEST(HessianProduct, IsTheDerivativeOfTheGradientOverTheVariables) {
    std::mt19937 random(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.molecule);
        const VariablePoint point(molecule(c.molecule), c.keywords, c.frozenAtoms);
        ASSERT_EQ(point.ctx().variables.symmetryUsed, c.symmetric);
        const std::vector<Vec3> direction = point.randomDirection(random);
        const std::vector<Vec3> product = productWith(point.ctx(), direction);

        expectNear(product, gradientDifference(point, direction), 1e-3);
    }
}

TEST(HessianProduct, TilesHoldEveryPairThatTheBlocksLeaveOut) {
    std::mt19937 random(4);
    // Near pairs alone, near and mid pairs, and mid pairs alone go into tiles. What Mtype leaves out of the blocks is
    // tiled as well, so each case stands for the matrix that holds all of them as blocks.
    for (const auto& [Mtype, pcgLevel] : {std::pair{6, 4}, {7, 3}, {7, 6}}) {
        const VariablePoint point(molecule("hexadecanol"), "MMFF94 NOSYMTRY PARTIAL", {0, 3, 12});
        FFContext& ctx = point.ctx();
        const std::vector<Vec3> direction = point.randomDirection(random);
        ctx.hessian.pcgLevel = pcgLevel;
        const auto results = [&](bool productsOnly) {
            ctx.hessian.Mtype = productsOnly ? Mtype : 7;
            ctx.hessian.productsOnly = productsOnly;
            EXPECT_EQ(setUpSparseHessian(ctx), State::Success);
            EXPECT_EQ(ctx.hessian.tiled.empty(), !productsOnly);
            buildPcgPattern(ctx.pcg, ctx);
            std::vector<Vec3> g = point.g;
            for (int pass = 0; pass < 2; ++pass) point.evaluate(point.x, g, Request::Preconditioner);
            std::vector<Vec3> values = productWith(ctx, direction);
            for (const auto& blocks : {ctx.pcg.blocks, withoutTiles(ctx).hessValues}) {
                for (const Mat3& block : blocks) values.insert(values.end(), {block.x, block.y, block.z});
            }
            return values;
        };
        const std::vector<Vec3> expected = results(false);
        const std::vector<Vec3> actual = results(true);
        ASSERT_EQ(actual.size(), expected.size());
        expectNear(actual, expected, 1e-9);
    }
}

TEST(HessianProduct, OfAnOptimisationIsTheDerivativeOfTheGradientWhereNoPairIsFar) {
    std::mt19937 random(5);
    // A chain of 17 heavy atoms has pairs in every class up to mid; beyond FAR only the diagonal blocks would count.
    const VariablePoint point(molecule("hexadecanol"), "MMFF94 NOSYMTRY FAR=40");
    FFContext& ctx = point.ctx();
    ASSERT_NO_FATAL_FAILURE(prepareAsTheLastStage(point));
    ASSERT_FALSE(ctx.pairs.midPairs.pairKeys.empty());
    const std::vector<Vec3> direction = point.randomDirection(random);
    expectNear(productWith(ctx, direction), gradientDifference(point, direction), 1e-3);
}

TEST(HessianProduct, IsTheDerivativeOfTheGradientWhereGroupsOfAtomsMoveAsOne) {
    std::mt19937 random(6);
    // The far pairs couple the rigid motions of groups of atoms: when each group shifts and turns as a whole, that is
    // exact for the force and the torque on each group, if not for each of its atoms. A coarse group's motion is
    // rigid for each of its fine groups too, so both levels are tried at once.
    const VariablePoint point(molecule("decapeptide"), "MMFF94 NOSYMTRY");
    FFContext& ctx = point.ctx();
    ASSERT_NO_FATAL_FAILURE(prepareAsTheLastStage(point));
    const FarGroupCouplings& couplings = ctx.hessian.farGroups;
    const AtomGroups& groups = couplings.coarse;
    ASSERT_GT(groups.nGroups, 2);
    ASSERT_GT(ctx.pairs.nFarPairs(), 0);
    const auto withinReach = static_cast<int>(couplings.fineColumns.size());
    ASSERT_GT(withinReach, couplings.fine.nGroups);
    ASSERT_LT(withinReach, FarGroupCouplings::sumsFor(couplings.fine.nGroups));

    std::vector<Vec3> shifts(groups.nGroups), turns(groups.nGroups);
    for (auto* moves : {&shifts, &turns}) {
        for (double& value : asDoubles(*moves)) value = std::uniform_real_distribution(-1.0, 1.0)(random);
    }
    const auto groupOf = [&](std::size_t variable) { return groups.groupOf(ctx.variables.crdMap[variable].atom); };
    const auto offsetOf = [&](std::size_t variable) { return groups.offsets[ctx.variables.crdMap[variable].atom]; };
    std::vector<Vec3> direction(ctx.variables.nVariableAtoms);
    for (std::size_t i = 0; i < direction.size(); ++i) {
        // Turns of a twentieth of a radian at most, so that the members move about as far as the shifts take them.
        direction[i] = shifts[groupOf(i)] + 0.05 * vecCross(turns[groupOf(i)], offsetOf(i));
    }
    const std::vector<Vec3> difference = gradientDifference(point, direction);
    const std::vector<Vec3> product = productWith(ctx, direction);
    std::vector<Vec3> actual(2 * groups.nGroups), expected(2 * groups.nGroups);
    for (std::size_t i = 0; i < direction.size(); ++i) {
        const int group = groupOf(i);
        actual[2 * group] += product[i];
        expected[2 * group] += difference[i];
        actual[2 * group + 1] += vecCross(offsetOf(i), product[i]);
        expected[2 * group + 1] += vecCross(offsetOf(i), difference[i]);
    }
    expectNear(actual, expected, 1e-4);
}

TEST(HessianProduct, KeepsTheFarCouplingsUntilAnAtomHasMovedFarOrPairsChangeClass) {
    // The gradient is exact all along; only the far pairs' second derivatives stay as they were formed.
    struct Move {
        double length;  ///< in Å, of the first atom, or of every atom, to and fro along x
        bool everyAtom;
        uint32_t request;
        bool kept;
    };
    for (const auto& [length, everyAtom, request, kept] :
         {Move{0.5, false, Request::Hessian, true}, Move{1.5, false, Request::Hessian, false},
          Move{0.5, true, Request::Hessian, true},
          Move{0.5, true, Request::Preconditioner | Request::Reclassify, false}}) {
        SCOPED_TRACE(testing::Message() << length << " Å, every atom " << everyAtom << ", request " << request);
        const VariablePoint point(molecule("decapeptide"), "MMFF94 NOSYMTRY");
        FFContext& ctx = point.ctx();
        ASSERT_NO_FATAL_FAILURE(prepareAsTheLastStage(point));
        ASSERT_GT(ctx.pairs.nFarPairs(), 0);
        if (request & Request::Reclassify) buildPcgPattern(ctx.pcg, ctx);
        const std::vector<Mat3> formed(ctx.hessian.farDiagBlocks.begin(), ctx.hessian.farDiagBlocks.end());

        std::vector<Vec3> x = point.x, g(x.size()), exact(x.size());
        for (std::size_t i = 0; i < (everyAtom ? x.size() : 1); ++i) x[i].x += i % 2 == 0 ? length : -length;
        const ClassChanges changes = calcEG(ctx, x, g, request);
        ASSERT_EQ(changes.any, (request & Request::Reclassify) != 0);
        const std::vector<Vec3> blocks = asRows(ctx.hessian.farDiagBlocks);
        point.evaluate(x, exact);
        expectNear(g, exact, 1e-12);
        EXPECT_EQ(blocks == asRows(formed), kept);
    }
}

TEST(HessianProduct, IsTheDerivativeOfTheGradientOnceTheFarPairsHaveBecomeMidPairs) {
    // Couplings of groups that were formed while there were far pairs must not outlive them.
    std::mt19937 random(7);
    const VariablePoint point(molecule("decapeptide"), "MMFF94 NOSYMTRY");
    FFContext& ctx = point.ctx();
    ASSERT_NO_FATAL_FAILURE(prepareAsTheLastStage(point));
    ASSERT_FALSE(ctx.hessian.farGroups.empty());
    buildPcgPattern(ctx.pcg, ctx);
    ctx.nonbondedRanges.far = std::numeric_limits<double>::infinity();
    std::vector<Vec3> g = point.g;
    ASSERT_TRUE(calcEG(ctx, point.x, g, Request::Preconditioner | Request::Reclassify).any);
    ASSERT_EQ(ctx.pairs.nFarPairs(), 0);
    const std::vector<Vec3> direction = point.randomDirection(random);
    expectNear(productWith(ctx, direction), gradientDifference(point, direction), 1e-3);
}

TEST(HessianProduct, IsTheDerivativeOfTheGradientWithTheFarPairsInRows) {
    // The peptide is 31 Å long, so in the box the far pairs reach their cut-off, below half its side, through the
    // nearest images of some atoms as well.
    struct Row {
        const char* keywords;
        double box;
    };
    std::mt19937 random(8);
    for (const auto& [keywords, box] :
         {Row{"MMFF94 NOSYMTRY", 0}, Row{"MMFFUB NOSYMTRY", 0},
          Row{"MMFF94 NOSYMTRY BOXPBC VDW=6 VDW2=7 NEAR=7.5 FAR=9 FARELECT=11 FARELECT2=12", 34}}) {
        SCOPED_TRACE(keywords);
        const VariablePoint point(molecule("decapeptide"), keywords, {}, box);
        FFContext& ctx = point.ctx();
        ctx.hessian.exactFarPairs = true;
        ASSERT_NO_FATAL_FAILURE(prepareAsTheLastStage(point));
        ASSERT_GT(ctx.pairs.nFarPairs(), 0);
        ASSERT_FALSE(ctx.hessian.farRows.empty());
        ASSERT_TRUE(ctx.hessian.farGroups.empty());
        const std::vector<Vec3> direction = point.randomDirection(random);
        expectNear(productWith(ctx, direction), gradientDifference(point, direction), 1e-3);
    }
}

TEST(HessianProduct, EvaluationsOfAnUnmovedPointAreExactWhereverTheLastOneWas) {
    // What the last sweep of the far pairs found serves again only where it was found.
    const VariablePoint point(molecule("decapeptide"), "MMFF94 NOSYMTRY");
    ASSERT_NO_FATAL_FAILURE(prepareAsTheLastStage(point));
    std::vector<Vec3> near = point.x, g(near.size()), exact(near.size());
    near[0].x += 0.1;
    for (const std::vector<Vec3>& lastAt : {near, point.x}) {
        point.evaluate(lastAt, g);
        const double energy = point.evaluate(near, g, Request::Hessian | Request::Unmoved);
        EXPECT_EQ(energy, point.evaluate(near, exact));
        expectNear(g, exact, 1e-12);
    }
}

TEST(Preconditioner, WithEveryPairClassIsTheHessianOverTheVariables) {
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.molecule);
        const VariablePoint point(molecule(c.molecule), c.keywords, c.frozenAtoms);
        FFContext& ctx = point.ctx();
        if (ctx.nDummyAtoms > 0) continue;  // it leaves out the couplings through ligand points
        ctx.hessian.pcgLevel = static_cast<int>(HessPairClass::Mid);
        buildPcgPattern(ctx.pcg, ctx);
        fillPcgValues(ctx.pcg, ctx);

        const std::vector<Vec3> direction = point.randomDirection(random);
        std::vector<Vec3> product(direction.size());
        forEachPcgElement(ctx.pcg, [&](int row, int column, double value) {
            asDoubles(product)[row] += value * asConstDoubles(direction)[column];
            if (row != column) asDoubles(product)[column] += value * asConstDoubles(direction)[row];
        });
        expectNear(product, productWith(ctx, direction), 1e-8);
    }
}

TEST(Preconditioner, OutlivesBlocksThatLeaveTheHessianAndAgreesWithAHostsPattern) {
    VariablePoint point(molecule("butanol"), "MMFF94 NOSYMTRY");
    FFContext& ctx = point.ctx();
    buildPcgPattern(ctx.pcg, ctx);
    fillPcgValues(ctx.pcg, ctx);
    const int pairsBefore = ctx.hessian.nHessPairs;
    for (Vec3& position : point.x) position *= 10;
    // A pair moves by one class at a time.
    for (int pass = 0; pass < 3; ++pass)
        point.evaluate(point.x, point.g, Request::Preconditioner | Request::Reclassify);
    ASSERT_LT(ctx.hessian.nHessPairs, pairsBefore);

    // The host asks for every element, the columns backwards.
    const int32_t n = ctx.variables.nVariables();
    std::vector<int32_t> IA{1}, JA;
    for (int row = 0; row < n; ++row) {
        for (int column = n; column > 0; --column) JA.push_back(column);
        IA.push_back(IA.back() + n);
    }
    std::vector<double> values(JA.size());
    EnergyComponents energies;
    const int32_t request = Request::Preconditioner;
    int32_t status = 0;
    calceg_(&n, asDoubles(point.x).data(), energies.data(), asDoubles(point.g).data(), values.data(), IA.data(),
            JA.data(), &request, &status, &ctx);

    int vanished = 0;
    forEachPcgElement(ctx.pcg, [&](int row, int column, double value) {
        EXPECT_EQ(value, values[row * n + n - 1 - column]);
        EXPECT_NEAR(value, values[column * n + n - 1 - row], 1e-12 * std::abs(value));
        if (value == 0) ++vanished;
    });
    EXPECT_GT(vanished, 0);
}

}  // namespace
}  // namespace qlmin::test
