/*
 * Tries steps along p until one lowers the energy enough and flattens the slope, or until the
 * search must give up. Each round of run() bounds the step, evaluates it, asks for a verdict, and
 * otherwise lets the energies or the slopes choose the next step, which bisection may replace. The
 * rounds communicate through step_, range_, interval_ and stepCase_, so their order matters: the
 * verdict reads the range just set by limitStep and the case left by the previous choice. Trial
 * steps are measured from the saved starting point, not from the previous trial.
 */
#include "minimizer/line_search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "energy/calc_eg.h"
#include "energy/search_path.h"
#include "minimizer/line_search_step.h"
#include "minimizer/step_stats.h"
#include "support/lapack.h"
#include "support/messages.h"

namespace qlmin {
namespace {

constexpr int maxEvaluations = 8;
constexpr double gtol = 0.15;  // the share of the first slope that may remain
constexpr double smallestStep = 1e-20;
constexpr double narrowestInterval = 1e-17;
constexpr double energyNoise = 5e-10;  // kcal/mol; below it only slopes can be trusted

/// The trial as seen from a line of the given slope.
Trial tilted(Trial trial, double slope) { return {trial.step, trial.energy - trial.step * slope, trial.slope - slope}; }

class Search {
public:
    // The first slope must be taken here, while g still belongs to the starting point: g_ views
    // the storage that evaluate() hands to calcEG. Likewise origin_ copies the energy, since
    // point_.energy is a reference that each trial overwrites.
    Search(FFContext& ctx, SearchPoint point, std::span<Vec3> p, std::span<Vec3> base, LineSearchSettings settings)
        : ctx_(ctx),
          point_(point),
          g_(point.g.first(p.size())),
          p_(p),
          base_(base),
          settings_(settings),
          origin_{0, point.energy, blasDot(g_, p)} {}

    LineSearchResult run() {
        // The empty result means NoGradient with no evaluations: x has not been touched, and
        // failed() is false for it.
        if (origin_.slope >= 0 && !repairDirection()) return {};
        blasCopy(point_.x, base_);
        lowest_ = origin_;
        interval_ = {origin_, origin_};
        width_ = settings_.largestStep - smallestStep;
        // Doubled so that the first bracket, which cannot be longer than the largest step, stays
        // below 0.66 of it and is not bisected at once.
        previousWidth_ = 2 * width_;

        std::optional<Trial> accepted;  // a trial that would have done, passed over for one further on
        while (true) {
            limitStep();
            // A step held back to the largest one would only evaluate the trial passed over once more.
            if (accepted && step_ == accepted->step) {
                return {SearchEnd::Accepted, codeOf(SearchEnd::Accepted, *accepted), step_, evaluations_};
            }
            const Trial trial = evaluate();
            if (const auto end = verdict(trial)) return {*end, codeOf(*end, trial), step_, evaluations_};
            // An acceptable trial gets here only if it promises more. The next trial replaces or
            // clears it, so it never outlives one round.
            accepted = acceptable(trial) ? std::optional(trial) : std::nullopt;
            noteTrial(trial);
            // With so small an ftol and so small a change, the energies differ by noise alone and
            // a fit through them would be meaningless.
            if (slopesOnly() && std::abs(origin_.energy - trial.energy) < energyNoise) {
                chooseStepBySlopes(trial);
            } else {
                chooseStep(trial);
            }
            forceShrinking();
        }
    }

private:
    bool slopesOnly() const { return settings_.ftol < energyNoise; }
    double requiredSlope() const { return settings_.ftol * origin_.slope; }
    // The first slope is negative here, so this demands a real decrease: with slope -10 and ftol
    // 1e-4, a step of 0.5 must lower the energy by at least 5e-4.
    bool lowEnough(Trial trial) const { return trial.energy <= origin_.energy + trial.step * requiredSlope(); }
    bool outsideBracket() const { return interval_.bracketed && (step_ <= range_.min || step_ >= range_.max); }
    bool cannotProceed() const { return stepCase_ == StepCase::Inconsistent || outsideBracket(); }
    bool bracketCollapsed() const {
        return interval_.bracketed && range_.max - range_.min <= narrowestInterval * range_.max;
    }

    /// Bends p half-way towards -g, or else replaces it; false when even that leads nowhere.
    bool repairDirection() {
        if (ctx_.printLevel > 1) mmPrintf("WARNING: Hessian not accurate\n");
        // The weight gives the gradient the length of p, so both count equally in the new
        // direction.
        const double weight = std::sqrt(blasDot(p_, p_) / blasDot(g_, g_));
        for (std::size_t i = 0; i < p_.size(); ++i) p_[i] -= weight * g_[i];
        // Written as a negation so that NaN also leads to the plain gradient. With a zero gradient
        // the weight is not finite, p becomes NaN and is replaced by zeros, the slope is 0 and the
        // repair fails.
        if (!(blasDot(g_, p_) < 0)) {
            if (ctx_.printLevel > 1) mmPrintf(" ...Hessian not accurate in 2 directions\n");
            std::ranges::transform(g_, p_.begin(), std::negate{});
            alongGradient_ = true;
        }
        origin_.slope = blasDot(g_, p_);
        if (origin_.slope >= 0) {
            mmPrintf("WARNING: GRADIENT not accurate\n");
            return false;
        }
        // The repaired p has no natural unit step, so its own size sets the scale: a maxAtom of 50
        // gives a first step of 0.005 and a largest one of 0.025.
        step_ = 0.25 / gradientStats(p_).maxAtom;
        settings_.largestStep = 5 * step_;
        return true;
    }

    /// When the search has to give up, its last evaluation is at the lowest point seen.
    void limitStep() {
        const double best = interval_.best.step;
        const double other = interval_.other.step;
        // Without a bracket the range reaches four times the last advance further on: best 0 and
        // step 1 give 0 to 5.
        range_ = interval_.bracketed ? StepRange{std::min(best, other), std::max(best, other)}
                                     : StepRange{best, step_ + 4 * (step_ - best)};
        step_ = std::min(std::max(smallestStep, step_), settings_.largestStep);
        // The eighth and last evaluation is reserved for going back to the lowest point, so that
        // x, gradient and context agree with the step returned. If no trial was lower, that step
        // is 0.
        if (cannotProceed() || evaluations_ >= maxEvaluations - 1 || bracketCollapsed()) {
            step_ = lowest_.step;
            if (step_ == 0 && ctx_.printLevel > 3) mmPrintf("WARNING: Unable to decrease energy in line search\n");
        }
    }

    Trial evaluate() {
        const bool curved = settings_.expectsUnitStep && evaluations_ == 0;
        moveAtoms(ctx_.variables, point_.x, base_, step_, p_);
        calcEG(ctx_, point_.x, point_.g, curved ? Request::Hessian : Request::Gradient);
        point_.energy = totalEnergy(ctx_);
        ++evaluations_;
        const Trial trial{step_, point_.energy, calgdp(ctx_.variables, g_, p_, base_, point_.x)};
        if (ctx_.printLevel > 3) printTrial(trial);
        constexpr double tooHigh = std::numeric_limits<double>::infinity();
        // Infinity makes a failed evaluation compare as higher than the best trial, so it becomes
        // the far end of a bracket and the next step is shorter. A NaN would fail every
        // comparison, and an energy of minus infinity would pass for the lowest.
        return std::isfinite(trial.energy) && std::isfinite(trial.slope) ? trial : Trial{step_, tooHigh, tooHigh};
    }

    void printTrial(Trial trial) const {
        const double scale = double{1.73F} / (ctx_.variables.nVariables() * std::sqrt(blasDot(p_, p_)));
        mmPrintf(" ..ls : %2d %12.4e %12.3e g= %9.1e", evaluations_, trial.energy - origin_.energy, trial.step,
                 trial.slope * scale);
        if (evaluations_ == 1) mmPrintf("  g0 = %9.1e", origin_.slope * scale);
        mmPrintf(" \n");
    }

    bool acceptable(Trial trial) const {
        // With a first slope of -10, slopes between -1.5 and 1.5 will do; if judged by slope
        // alone, only those between -0.15 and 0.15.
        const double allowedSlope = -gtol * origin_.slope;
        return (lowEnough(trial) && std::abs(trial.slope) <= allowedSlope) ||
               (slopesOnly() && std::abs(trial.slope) <= 0.1 * allowedSlope);
    }

    /// The energy fell almost as if the slope had never flattened, and it still falls.
    bool promisesMore(Trial trial) const {
        // With a first slope of -10 the energy must be down by at least 9. Only the first three
        // evaluations may be passed over like this.
        return !interval_.bracketed && trial.energy <= origin_.energy + double{0.9F} * origin_.slope &&
               trial.slope < 0 && evaluations_ < maxEvaluations / 2;
    }

    /// Nothing while the search goes on.
    std::optional<SearchEnd> verdict(Trial trial) const {
        if (acceptable(trial)) return promisesMore(trial) ? std::nullopt : std::optional(SearchEnd::Accepted);
        if (bracketCollapsed()) return SearchEnd::IntervalTooNarrow;
        if (evaluations_ >= maxEvaluations) return SearchEnd::OutOfEvaluations;
        if (step_ == smallestStep && (!lowEnough(trial) || trial.slope >= requiredSlope())) {
            return SearchEnd::AtSmallestStep;
        }
        if (step_ == settings_.largestStep && lowEnough(trial) && trial.slope <= requiredSlope()) {
            return SearchEnd::AtLargestStep;
        }
        return cannotProceed() ? std::optional(SearchEnd::NoProgress) : std::nullopt;
    }

    int codeOf(SearchEnd end, Trial trial) const {
        // Running out of evaluations gives -3, or -13 if the step went back to 0.
        if (end != SearchEnd::Accepted) return -static_cast<int>(end) - (step_ == 0 ? 10 : 0);
        // Flatter without a bracket gives 3 + 2 = 5 and with one 3; a first trial overrides this
        // with 7 or 8.
        const bool extrapolated = !interval_.bracketed && stepCase_ >= StepCase::Flatter;
        int code = static_cast<int>(stepCase_) + (extrapolated ? 2 : 0);
        if (evaluations_ == 1) code = trial.slope > 0 ? 7 : 8;
        return code + (alongGradient_ ? 10 : 0);
    }

    void noteTrial(Trial trial) {
        // The first stage ends for good; from then on chooseStep compares true energies.
        if (lowEnough(trial) && trial.slope >= std::min(settings_.ftol, gtol) * origin_.slope) firstStage_ = false;
        const bool asLow = std::abs(trial.energy - lowest_.energy) < energyNoise * lowest_.energy;
        if (trial.energy < lowest_.energy || (asLow && std::abs(trial.slope) < std::abs(lowest_.slope))) {
            lowest_ = trial;
        }
    }

    /// A trial that is lower, but not low enough, is judged against the line of the required decrease.
    void chooseStep(Trial trial) {
        const bool fallsShort =
            firstStage_ && !interval_.bracketed && trial.energy <= interval_.best.energy && !lowEnough(trial);
        // With a first slope of -10 and ftol 0.1 the tilt is -1. A trial at step 1 that fell by
        // only 0.5 then appears 0.5 above the origin, counts as higher and closes a bracket.
        const double tilt = fallsShort ? requiredSlope() : 0;
        SearchInterval seen{tilted(interval_.best, tilt), tilted(interval_.other, tilt), interval_.bracketed};
        const NextStep next = lineSearchStep(seen, tilted(trial, tilt), range_);
        // The interval is kept in true energies, so the tilt is taken out again.
        interval_ = {tilted(seen.best, -tilt), tilted(seen.other, -tilt), seen.bracketed};
        step_ = next.step;
        stepCase_ = next.stepCase;
    }

    /// A secant search for the zero of the slope.
    void chooseStepBySlopes(Trial trial) {
        const auto secant = [&](Trial a, Trial b) {
            const double length = b.step - a.step;
            return std::abs(length) < 0.01 ? (a.step + b.step) / 2 : -length * origin_.slope / (b.slope - a.slope);
        };
        // A rising slope means the minimum has been passed, so that trial becomes the far end.
        if (interval_.bracketed || trial.slope > 0) {
            (trial.slope > 0 ? interval_.other : interval_.best) = trial;
            interval_.bracketed = true;
            stepCase_ = StepCase::SlopeTurned;
            step_ = secant(interval_.best, interval_.other);
        } else {
            stepCase_ = StepCase::Steeper;
            step_ = trial.slope > interval_.best.slope ? secant(interval_.best, trial) : step_ / 2;
        }
    }

    /// Bisects when two trials have not taken a third off the bracket.
    void forceShrinking() {
        if (!interval_.bracketed) return;
        const double length = interval_.other.step - interval_.best.step;
        // Lengths of 1.0, 0.9 and 0.7 bisect at the third, since 0.7 is compared with 0.66 of the
        // length two trials before.
        if (std::abs(length) >= 0.66 * previousWidth_) step_ = interval_.best.step + 0.5 * length;
        previousWidth_ = std::exchange(width_, std::abs(length));
    }

    FFContext& ctx_;
    SearchPoint point_;
    std::span<const Vec3> g_;
    std::span<Vec3> p_, base_;
    LineSearchSettings settings_;

    Trial origin_, lowest_;
    SearchInterval interval_;
    StepRange range_{};
    // Any value but Inconsistent will do at the start, as that one would make the first limitStep
    // give up.
    StepCase stepCase_ = StepCase::Higher;
    double step_ = 1;
    double width_ = 0, previousWidth_ = 0;
    int evaluations_ = 0;
    bool firstStage_ = true;
    bool alongGradient_ = false;
};

}  // namespace

// A repair overwrites the caller's p, which afterwards holds the direction really taken.
LineSearchResult lineSearch(FFContext& ctx, SearchPoint point, std::span<Vec3> p, std::span<Vec3> base,
                            LineSearchSettings settings) {
    return Search(ctx, point, p, base, settings).run();
}

}  // namespace qlmin
