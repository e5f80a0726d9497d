/*
 * Turns the latest trial into the next step of a line search. The trial is first checked against
 * the interval, then classified by energy and slope; a cubic, parabola or secant through it and an
 * end of the interval proposes a step, and only then does the trial enter the interval. The
 * proposal is finally held within the range and, in two cases, away from the far end.
 */
#include "minimizer/line_search_step.h"

#include <algorithm>
#include <cmath>

#include "support/vec3.h"

namespace qlmin {
namespace {

/// The minimum of the cubic through two trials lies `fraction` of the way from the first to the second.
struct CubicFit {
    double fraction;
    bool hasMinimum;
};

CubicFit fitCubic(Trial from, Trial to) {
    const double theta = 3 * (from.energy - to.energy) / (to.step - from.step) + from.slope + to.slope;
    // Dividing by the largest term keeps the squares from overflowing or vanishing.
    const double scale = std::max({std::abs(theta), std::abs(from.slope), std::abs(to.slope)});
    const double discriminant = square(theta / scale) - (from.slope / scale) * (to.slope / scale);
    // The sign follows the direction, which selects the cubic's minimum and not its maximum.
    // Slopes -1 and 1 at steps 0 and 1 with equal energies give theta 0, gamma 1 and a fraction of
    // 2/4.
    const double gamma = std::copysign(scale * std::sqrt(std::max(0.0, discriminant)), to.step - from.step);
    return {(gamma - from.slope + theta) / (gamma - from.slope + gamma + to.slope), gamma != 0};
}

double between(Trial from, Trial to, double fraction) { return from.step + fraction * (to.step - from.step); }
double cubicStep(Trial from, Trial to) { return between(from, to, fitCubic(from, to).fraction); }
double secantStep(Trial from, Trial to) { return between(from, to, from.slope / (from.slope - to.slope)); }

/// The minimum of the parabola with both energies and the first slope.
double quadraticStep(Trial from, Trial to) {
    return between(from, to, 0.5 * from.slope / ((from.energy - to.energy) / (to.step - from.step) + from.slope));
}

StepCase classify(Trial best, Trial trial) {
    if (trial.energy > best.energy) return StepCase::Higher;
    // Only the sign of the best slope is used, since the product of two tiny slopes could
    // underflow to zero.
    if (trial.slope * std::copysign(1.0, best.slope) < 0) return StepCase::SlopeTurned;
    return std::abs(trial.slope) < std::abs(best.slope) ? StepCase::Flatter : StepCase::Steeper;
}

double propose(const SearchInterval& interval, Trial trial, StepCase stepCase, StepRange range) {
    const Trial best = interval.best;
    if (stepCase == StepCase::Higher) {
        const double cubic = cubicStep(best, trial);
        const double quadratic = quadraticStep(best, trial);
        // With the best at 0, a cubic step of 0.3 beats a quadratic one of 0.5; the other way
        // round, the result is their middle, 0.4.
        return std::abs(cubic - best.step) < std::abs(quadratic - best.step) ? cubic : cubic + (quadratic - cubic) / 2;
    }
    const double onwards = trial.step > best.step ? range.max : range.min;
    if (stepCase == StepCase::Steeper) return interval.bracketed ? cubicStep(trial, interval.other) : onwards;

    const CubicFit fit = fitCubic(trial, best);
    // The fit runs from the trial back to the best, so a negative fraction lies beyond the trial,
    // where the energy still falls.
    const bool cubicHelps = stepCase == StepCase::SlopeTurned || (fit.fraction < 0 && fit.hasMinimum);
    const double cubic = cubicHelps ? between(trial, best, fit.fraction) : onwards;
    const double secant = secantStep(trial, best);
    const double cubicReach = std::abs(cubic - trial.step);
    const double secantReach = std::abs(secant - trial.step);
    const bool cautious = stepCase == StepCase::Flatter && interval.bracketed;
    // Inside a bracket a flatter trial takes the candidate nearer to it, otherwise the farther one
    // wins.
    return (cautious ? cubicReach < secantReach : cubicReach > secantReach) ? cubic : secant;
}

}  // namespace

NextStep lineSearchStep(SearchInterval& interval, Trial trial, StepRange range) {
    Trial& best = interval.best;
    Trial& other = interval.other;
    // While both ends are still equal, any trial counts as outside, so this matters only with a
    // bracket.
    const bool outside = trial.step <= std::min(best.step, other.step) || trial.step >= std::max(best.step, other.step);
    if ((interval.bracketed && outside) || best.slope * (trial.step - best.step) >= 0 || range.max < range.min) {
        return {trial.step, StepCase::Inconsistent};
    }

    const StepCase stepCase = classify(best, trial);
    double step = propose(interval, trial, stepCase, range);
    // The old best must move to the other end before the trial overwrites it.
    if (stepCase == StepCase::SlopeTurned) other = best;
    (stepCase == StepCase::Higher ? other : best) = trial;
    if (stepCase == StepCase::Higher || stepCase == StepCase::SlopeTurned) interval.bracketed = true;

    // Nothing can be fitted to an end of infinite energy.
    if (std::isnan(step)) step = between(best, other, 0.5);
    step = std::clamp(step, range.min, range.max);
    if (interval.bracketed && (stepCase == StepCase::Higher || stepCase == StepCase::Flatter)) {
        // With the best at 1 and the other end at 2, the step goes no further than 1.66.
        const double limit = between(best, other, double{0.66F});
        step = other.step > best.step ? std::min(limit, step) : std::max(limit, step);
    }
    return {step, stepCase};
}

}  // namespace qlmin
