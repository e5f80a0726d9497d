/*
 * Checks the choice of a single step against polynomials worked out by hand, then whole searches
 * on the MMFF94 energy of a jiggled butanol. The fixture keeps the start in `point` and hands the
 * search working copies of coordinates, gradient and energy, which it overwrites with where it
 * ended. The checks compare those copies with the start, so `point` has to stay as it was, and a
 * second search within one test needs a restart first.
 */
#include "minimizer/line_search.h"

#include <gmock/gmock.h>

#include <limits>

#include "common/variable_point.h"
#include "energy/search_path.h"
#include "minimizer/line_search_step.h"
#include "minimizer/step_stats.h"
#include "support/lapack.h"

namespace qlmin::test {
namespace {

/// t³ - 3t, whose minimum is at 1.
Trial onCubic(double t) { return {t, t * t * t - 3 * t, 3 * t * t - 3}; }
/// (t - 1)².
Trial onParabola(double t) { return {t, square(t - 1), 2 * (t - 1)}; }

TEST(LineSearchStep, FindsTheMinimumOfAPolynomialOrGoesAsFarAsItMay) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        Trial start, trial;
        StepCase stepCase;
        // From the parabola's slopes of -2 at 0 and 4 at 3, the zero lies at 3·2/6 = 1. A slope
        // that steepens gives no such estimate, so the step goes to the upper bound 5; an infinite
        // trial at 4 is answered with the midpoint 2.
        double next;
        bool bracketed;
    } cases[] = {
        {onParabola(0), onParabola(3), StepCase::Higher, 1, true},
        {onParabola(0), onParabola(1.5), StepCase::SlopeTurned, 1, true},
        {onParabola(0), onParabola(0.4), StepCase::Flatter, 1, false},
        {onCubic(0), onCubic(2), StepCase::Higher, 0.875, true},  // between the cubic's 1 and the parabola's 3/4
        {onCubic(0), onCubic(1.5), StepCase::SlopeTurned, 2.0 / 3, true},  // the secant, being farther from the trial
        {onCubic(-0.5), onCubic(0), StepCase::Steeper, 5, false},
        {onParabola(0), {4, infinity, infinity}, StepCase::Higher, 2, true},
        {onParabola(2), onParabola(3), StepCase::Inconsistent, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        SearchInterval interval{c.start, c.start};
        const NextStep next = lineSearchStep(interval, c.trial, {0, 5});
        EXPECT_EQ(next.stepCase, c.stepCase);
        EXPECT_NEAR(next.step, c.next, 1e-7);
        EXPECT_EQ(interval.bracketed, c.bracketed);
    }
}

class LineSearch : public testing::Test {
protected:
    /// Along the gradient, scaled so that the fastest atom moves `reach` Å downhill at unit step.
    LineSearchResult search(double reach, LineSearchSettings settings = {1e-4, 1000}) {
        const double scale = -reach / gradientStats(point.g).maxAtom;
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = scale * point.g[i];
        return lineSearch(point.ctx(), {x, g, energy}, p, base, settings);
    }

    // Reads `p` after the search, which may have replaced it: with an uphill `p` the slope bound
    // would be negative, and no slope could meet it.
    void expectWolfeConditions(const LineSearchResult& result) {
        const double firstSlope = blasDot(point.g, p);
        EXPECT_EQ(result.end, SearchEnd::Accepted);
        EXPECT_LE(energy, point.energy + 1e-4 * result.step * firstSlope);
        EXPECT_LE(std::abs(calgdp(point.ctx().variables, g, p, point.x, x)), -0.15 * firstSlope);

        // Retraces the step from the start and asks for exact equality, so coordinates, energy and
        // gradient must all belong to the same accepted point.
        std::vector<Vec3> there = point.x, gradient = point.g;
        moveAtoms(point.ctx().variables, there, point.x, result.step, p);
        EXPECT_EQ(x, there);
        EXPECT_EQ(energy, point.evaluate(there, gradient));
        EXPECT_EQ(g, gradient);
    }

    void restart() {
        x = point.x;
        g = point.g;
        energy = point.energy;
    }

    std::mt19937 random{1};
    VariablePoint point{jiggled(molecule("butanol"), 0.1, random), "MMFF94 NOSYMTRY"};
    // Declared after `point`, from which they are copied; `p` takes just its size from here, as it
    // is filled before each search.
    std::vector<Vec3> x = point.x, g = point.g, p = x, base = x;
    double energy = point.energy;
};

TEST_F(LineSearch, MeetsTheWolfeConditionsFromStepsFarTooShortOrLong) {
    for (const double reach : {0.001, 0.02, 0.1, 0.3, 1.0}) {
        SCOPED_TRACE(reach);
        restart();
        expectWolfeConditions(search(reach));
    }
}

TEST_F(LineSearch, RepairsADirectionThatLeadsUphill) {
    CapturedOutput output;
    point.ctx().printLevel = 2;
    p = point.randomDirection(random, 0.1);
    if (blasDot(p, g) < 0) std::ranges::transform(p, p.begin(), std::negate{});
    expectWolfeConditions(lineSearch(point.ctx(), {x, g, energy}, p, base, {1e-4, 1}));
    EXPECT_EQ(output.take(), "WARNING: Hessian not accurate\n");

    restart();
    // A reach of 0 makes the direction zero, with no slope to follow. The 2 in the message counts
    // the first search too, as restart() leaves the context alone.
    const LineSearchResult fromNothing = search(0);
    expectWolfeConditions(fromNothing);
    EXPECT_GT(fromNothing.code, 10);
    EXPECT_THAT(output.take(), testing::HasSubstr(" ...Hessian not accurate in 2 directions\n"));
}

TEST_F(LineSearch, StopsAtTheLargestStep) {
    // Capped at step 2, the fastest atom moves 0.0002 Å, while the energy is still falling.
    const LineSearchResult result = search(1e-4, {1e-4, 2});
    EXPECT_EQ(result.code, -5);
    EXPECT_EQ(result.step, 2);
    EXPECT_LT(energy, point.energy);
}

TEST_F(LineSearch, AcceptsTheLargestStepWithoutEvaluatingItAgain) {
    // The energy falls almost as the first slope promised, all the way to the largest step, where the slope has
    // flattened enough: a search that went on would evaluate that step twice more.
    const LineSearchResult result = search(0.038, {1e-4, 2});
    expectWolfeConditions(result);
    EXPECT_EQ(result.step, 2);
    EXPECT_EQ(result.evaluations, 2);
}

TEST_F(LineSearch, ReturnsToTheStartWhenNoTrialIsFinite) {
    const LineSearchResult result = search(1e150);
    EXPECT_TRUE(result.stuck());
    EXPECT_EQ(result.code, -13);
    EXPECT_EQ(result.evaluations, 8);
    // The return must be exact: neither the last trial's coordinates nor its energy may remain.
    EXPECT_EQ(x, point.x);
    EXPECT_EQ(energy, point.energy);
}

}  // namespace
}  // namespace qlmin::test
