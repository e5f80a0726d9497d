/*
 * Minimises an energy by truncated Newton steps: a direction from the preconditioned inner loop, a
 * line search along it, tests, then fresh derivatives at the new point. `pcgMinimize` wraps one
 * `Minimizer`, whose `run` evaluates the start and then repeats `iterate` until an outcome or the
 * cycle limit ends it. The steps talk through shared state: the point, the derivatives in `ctx_`,
 * the figures in `cycle_`, and flags by which one cycle tells the next to rebuild the
 * preconditioner or fall back to steepest descent. `cycle_` must be measured after each
 * evaluation, since the finiteness and convergence tests read it, not the point.
 */
#include "minimizer/pcg_minimize.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "context/reports.h"
#include "energy/calc_eg.h"
#include "energy/crd_map.h"
#include "energy/pair_classes.h"
#include "energy/pcg_hessian.h"
#include "minimizer/convergence.h"
#include "minimizer/cycle_table.h"
#include "minimizer/progress.h"
#include "minimizer/sparse_factor.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// After this many first trials were accepted in a row, the next is worth the stake of its second derivatives.
constexpr int trustedUnitSteps = 3;

/// Nothing while the minimisation goes on.
using Outcome = std::optional<MinimizerStatus>;

/// What only an optimisation needs, as opposed to a single point.
struct Workspace {
    // `direction` holds the variable atoms only, while `base` has room for all atoms.
    explicit Workspace(const FFContext& ctx) : direction(ctx.variables.nVariableAtoms), base(ctx.nAtoms), inner(ctx) {}

    CountedVector<Vec3> direction, base;
    DirectionWork inner;
};

// Good for one `run`: the counters, flags and convergence state are set at construction and not
// reset at the start. `patternOutdated_` begins true, so the first cycle always builds the
// preconditioner before it asks for a direction.
class Minimizer {
public:
    // `x_` and `g_` are views of the leading, variable atoms in the caller's arrays, not copies,
    // so what the search or an evaluation writes there shows through them at once. `g_` takes its
    // length from `x_`, which therefore has to be declared first.
    Minimizer(FFContext& ctx, SearchPoint point, int& iteration, Tolerances tolerances, int cycleLimit,
              InnerDepth depth)
        : ctx_(ctx),
          point_(point),
          x_(point.x.first(ctx.variables.nVariableAtoms)),
          g_(point.g.first(x_.size())),
          iteration_(iteration),
          tolerances_(tolerances),
          depth_(depth),
          // The counter runs one past the limit.
          cycleLimit_(cycleLimit < 0 ? 2 * ctx.variables.nVariables()
                                     : std::min(cycleLimit, std::numeric_limits<int>::max() - 1)) {}

    MinimizerStatus run() {
        if (const Outcome outcome = start()) return *outcome;
        Workspace work(ctx_);
        // The result is dropped: the call is made for what it stores, ahead of the first step,
        // which uses the change it returns.
        if (failed(guardAllocation("Unable to allocate memory for storage for geomtric parameters\n",
                                   [&] { geometryChangeStats(ctx_); }))) {
            return MinimizerStatus::OutOfMemory;
        }
        // A counter that starts at 0 with a limit of 2 gives three passes, entered at 0, 1 and 2,
        // and leaves the counter at 3. That extra count is why the limit is kept below the largest
        // int.
        Outcome outcome;
        while (!outcome && iteration_ <= cycleLimit_) outcome = iterate(work);

        const MinimizerStatus status = outcome.value_or(MinimizerStatus::CycleLimit);
        // After a stop request, a failed allocation or a non-finite energy, the closing lines and
        // the last progress report are left out.
        const bool ranItsCourse = status == MinimizerStatus::Converged || status == MinimizerStatus::CycleLimit ||
                                  status == MinimizerStatus::LineSearchFailed;
        return ranItsCourse ? finish(status) : status;
    }

private:
    Outcome start() {
        // With no cycle to run, a stale Hessian is not asked for: the energy and gradient are
        // enough for a single point.
        const bool patternDeferred = cycleLimit_ == 0 && ctx_.hessian.stale;
        evaluate(patternDeferred ? Request::Gradient : Request::Hessian);
        if (ctx_.printLevel > 2) {
            mmPrintf("\n  Initial Energy\n");
            printEnergyComponents(ctx_);
        }
        measurePoint();
        printFirstLine(ctx_.printLevel, cycle_);
        publish();
        if (!isFinite()) return MinimizerStatus::NotFinite;

        // Without variables there is nothing to move. Otherwise the gradient must be far below the
        // tolerance to skip the cycles: with a `tolG` of 0.01, under 1e-7.
        if (x_.empty() || cycle_.rmsGradient < 1e-5 * tolerances_.tolG) {
            if (ctx_.printLevel >= 1) mmPrintf("Initial gradient suficiently small. \n  Minimization done.\n");
            return MinimizerStatus::Converged;
        }
        // A single point counts as converged and returns before the workspace is allocated.
        return cycleLimit_ == 0 ? Outcome(MinimizerStatus::Converged) : std::nullopt;
    }

    Outcome iterate(Workspace& work) {
        // Recorded first, because `buildPreconditioner` clears the flag.
        cycle_.newPreconditioner = patternOutdated_;
        if (patternOutdated_ && !buildPreconditioner(work.inner.factor)) return MinimizerStatus::OutOfMemory;

        ++iteration_;
        cycle_.direction = pcgDirection(ctx_, x_, g_, work.direction, steepestDescent_, depth_, work.inner);
        // A request that came during the inner loop is honoured before the line search, so the
        // atoms stay at the last accepted point, though this cycle is already counted.
        if (isStopRequested()) {
            if (ctx_.printLevel >= 1) mmPrintf(" *** Termination request received. ***\n");
            return MinimizerStatus::Stopped;
        }
        innerIterations_ += cycle_.direction.iterations;

        takeStep(work);
        if (!isFinite()) return MinimizerStatus::NotFinite;
        convergence_.test(cycle_, tolerances_, usesMultipoles(ctx_) ? multipoleGradientResolution : 0);
        report();
        // Judged before the derivatives are refreshed: a finished run is spared their cost, and
        // `refreshDerivatives` may overwrite the energy and gradient that this step was reported
        // with.
        if (const Outcome outcome = judgeStep()) return outcome;
        refreshDerivatives();
        return isFinite() ? std::nullopt : Outcome(MinimizerStatus::NotFinite);
    }

    bool buildPreconditioner(SparseFactor& factor) {
        PcgHessian& matrix = ctx_.pcg;
        if (failed(guardAllocation("WARNING: out of memory in PCG-minimizer(2)\n",
                                   [&] { buildPcgPattern(matrix, ctx_); }))) {
            return false;
        }
        if (ctx_.printLevel > 2) {
            // Held as a double because n(n + 1) overflows a 32-bit int for large systems: 70,000
            // variables make 4.9e9.
            const double n = ctx_.variables.nVariables();
            const double percent = 100 * static_cast<double>(matrix.nElements() + 1) / (n * (n + 1) / 2);
            mmPrintf(" PCG-hessian filled at %%%.2f\n", std::min(percent, 100.0));
        }
        // The values are filled even where the pattern turns out unchanged, since only the
        // ordering and symbolic factor can be reused.
        fillPcgValues(matrix, ctx_);
        patternOutdated_ = false;
        // A new preconditioner gets a fresh chance: a fallback to steepest descent asked for by
        // the last search is dropped, and the convergence history starts over.
        steepestDescent_ = false;
        convergence_ = {};
        // The order and the symbolic factor follow from the pattern alone, and a preconditioner of the valence terms
        // keeps its pattern while the pairs change class.
        const bool unchanged =
            !factoredRowStart_.empty() && matrix.rowStart == factoredRowStart_ && matrix.columns == factoredColumns_;
        if (unchanged) return true;
        return !failed(guardAllocation("WARNING: out of memory in PCG-minimizer(3)\n", [&] {
            // Cleared before the old factor goes, so that an allocation failing in
            // `symbolicFactor` cannot leave a recorded pattern without its factor.
            factoredRowStart_.clear();
            factor = {};  // never two factors at a time
            factor = symbolicFactor(ODRV(matrix));
            factoredRowStart_ = matrix.rowStart;
            factoredColumns_ = matrix.columns;
        }));
    }

    void takeStep(Workspace& work) {
        const VectorStats size = limitDirection(work.direction);
        // The inner loop's predicted energy change is negative for a gain. A small predicted gain
        // also sets the search's `ftol`: 2e-6 gives 1e-5, while a gain of 1e-4 or more, or none,
        // gives 1e-4. `largestStep` is a factor on the direction, so the reach in Å is divided by
        // the largest atom move at unit step.
        const double gain = -cycle_.direction.modelChange;
        const LineSearchSettings settings{.ftol = gain > 0 && gain < 1e-4 ? 5 * gain : 1e-4,
                                          .largestStep = searchReach / size.maxAtom,
                                          .expectsUnitStep = unitSteps_ >= trustedUnitSteps};
        const double previousEnergy = point_.energy;
        const LineSearchResult search = lineSearch(ctx_, point_, work.direction, work.base, settings);

        // The settings above used the count from before this search. After three first-trial
        // successes the fourth search expects a unit step, and only if it too ends at its first
        // trial do the second derivatives belong to the end point.
        unitSteps_ = search.evaluations == 1 ? unitSteps_ + 1 : 0;
        hasSecondDerivatives_ = settings.expectsUnitStep && search.evaluations == 1;

        measurePoint();
        cycle_.search = search;
        cycle_.energyDrop = previousEnergy - point_.energy;
        cycle_.stepSize = search.step * square(size.norm);
        cycle_.largestMove = search.step * size.maxAtom;
        cycle_.change = geometryChangeStats(ctx_);
        if (cycle_.change.distance.max > 1) cycle_.change.distance = {cycle_.largestMove, cycle_.stepSize};
        travelled_ += cycle_.largestMove;
        // Makes the next direction a single unpreconditioned step, unless a changed pattern brings
        // a new preconditioner first.
        steepestDescent_ =
            search.end == SearchEnd::AtSmallestStep || (search.end == SearchEnd::OutOfEvaluations && search.stuck());
    }

    /// Keeps the symmetry, and moves no atom more than 1 Å at unit step.
    VectorStats limitDirection(std::span<Vec3> direction) const {
        // Done before measuring, so that components which are removed do not count towards the 1 Å
        // limit.
        zeroFixedDof(ctx_.variables, direction);
        const VectorStats size = gradientStats(direction);
        if (size.maxAtom <= 1) return size;
        for (Vec3& move : direction) move *= 1 / size.maxAtom;
        // The figures are scaled along with the direction rather than measured again: a norm of 6,
        // a maximum of 3 and an rms of 1.5 become 2, 1 and 0.5.
        return {size.norm / size.maxAtom, 1, size.rms / size.maxAtom};
    }

    void report() const {
        const int interval = ctx_.molecule->keySettings.printInterval;
        // An interval of 0 turns the periodic report off, and testing it first avoids a division
        // by zero.
        const bool due = interval != 0 && iteration_ % long{interval} == 0;
        if (due || ctx_.printLevel > 1) printCycleLine(ctx_.printLevel, cycle_, convergence_);
        if (due && ctx_.printLevel > 2) printEnergyComponents(ctx_);
        if (due) publish();
    }

    // Counts trouble in `failures_` and gives up above 10. A stuck search adds 1, or 2 if the last
    // was stuck too, and a negligible move adds 1 more. Stuck searches that do not move the atoms
    // thus bring the count to 2, 5, 8 and 11, and the fourth ends the run.
    Outcome judgeStep() {
        const bool stuck = cycle_.search.stuck();
        if (stuck) {
            if (ctx_.printLevel > 3) mmPrintf("  Error in Line search\n");
            failures_ += wasStuck_ ? 2 : 1;
        } else if (convergence_.reached()) {
            return MinimizerStatus::Converged;
        } else if (convergence_.stalled()) {
            // No search along any direction lowers the energy any more, however much the gradient asks for.
            return afterFailedSearches(MinimizerStatus::LineSearchFailed);
        }
        wasStuck_ = stuck;

        // Squares are compared, so the bounds are about 3e-5 and 3e-3 of `tolB`. A move between
        // them leaves the count as it is, and a longer one clears it, even after a stuck search.
        if (square(cycle_.largestMove) <= 1e-9 * square(tolerances_.tolB)) {
            ++failures_;
        } else if (square(cycle_.largestMove) >= 1e-5 * square(tolerances_.tolB)) {
            failures_ = 0;
        }
        if (failures_ <= 10) return std::nullopt;
        // Under multipoles the gradient is not resolved to every tolerance, and a search along it can get nowhere.
        const bool converged = convergence_.gradientGroup || convergence_.belowResolution;
        return afterFailedSearches(converged ? MinimizerStatus::Converged : MinimizerStatus::LineSearchFailed);
    }

    /// Says that the searches no longer get anywhere, which is no failure where the gradient has converged.
    MinimizerStatus afterFailedSearches(MinimizerStatus status) const {
        if (ctx_.printLevel > 2) mmPrintf("  Too many line-search failues\n");
        return status;
    }

    /// The pairs are sorted anew when the atoms have come far, and sooner when the search is in trouble.
    void refreshDerivatives() {
        // Moves add up over the cycles: three of 0.9 Å make 2.7 Å and cause a new sorting. After a
        // failed search 0.1 Å is enough.
        const bool reclassify = travelled_ > (cycle_.search.failed() ? 0.1 : 2.5);
        // The second derivatives at this point are already in `ctx_`, so only the preconditioner's
        // values are taken from them and the evaluation is saved.
        if (!reclassify && hasSecondDerivatives_) return fillPcgValues(ctx_.pcg, ctx_);
        if (reclassify) travelled_ = 0;
        // The search ended where it last evaluated.
        const ClassChanges changes =
            evaluate(Request::Preconditioner | Request::Unmoved | (reclassify ? Request::Reclassify : 0U));
        patternOutdated_ = changes.touchBoundary;
        // Called for what it stores, now that the classes have changed; the next step uses the
        // change it returns.
        if (changes.any) geometryChangeStats(ctx_);
        // A new sorting can alter the energy and gradient though no atom moved, so `iterate` tests
        // them for finiteness again.
        measurePoint();
    }

    MinimizerStatus finish(MinimizerStatus status) {
        // The counter overrides the status passed in: once it has reached the limit, the run is
        // reported as `CycleLimit`.
        if (iteration_ >= cycleLimit_) {
            if (ctx_.printLevel >= 1 && cycleLimit_ > 1) {
                mmPrintf("\n !! Maximum iterations reached.  Increase OPTCYCLE=\n");
            }
            status = MinimizerStatus::CycleLimit;
        }
        printLastLine(ctx_.printLevel, cycle_, innerIterations_, status);
        printConvergenceTests(ctx_.printLevel, criteriaOf(cycle_, tolerances_));
        publish();
        return status;
    }

    // Updates the point's energy but not `cycle_`; the callers follow it with `measurePoint`.
    ClassChanges evaluate(uint32_t request) {
        const ClassChanges changes = calcEG(ctx_, point_.x, point_.g, request);
        point_.energy = totalEnergy(ctx_);
        return changes;
    }

    void measurePoint() {
        cycle_.iteration = iteration_;
        cycle_.energy = point_.energy;
        cycle_.gradient = gradientStats(g_);
        // Dividing by √3 turns a root mean square per atom into one per coordinate: 0.3 becomes
        // 0.17.
        cycle_.rmsGradient = cycle_.gradient.rms * std::numbers::inv_sqrt3;
        cycle_.rmsCoordinate = gradientStats(x_).rms * std::numbers::inv_sqrt3;
    }

    bool isFinite() const { return std::isfinite(cycle_.energy) && std::isfinite(cycle_.gradient.norm); }

    void publish() const {
        reportProgress(*ctx_.molecule, ctx_.variables.fullCoords, {cycle_.energy, cycle_.gradient.maxAtom, iteration_});
    }

    FFContext& ctx_;
    SearchPoint point_;
    std::span<Vec3> x_, g_;  ///< the variables alone
    // The caller's counter, which is not reset here, so the limit applies to the running count and
    // not to the cycles of this run alone.
    int& iteration_;
    Tolerances tolerances_;
    InnerDepth depth_;
    // A negative limit from the caller becomes twice the number of variables: 900 variables allow
    // 1,800.
    int cycleLimit_;

    Cycle cycle_;
    Convergence convergence_;
    CountedVector<int> factoredRowStart_, factoredColumns_;  ///< the pattern that the factor was ordered for
    long innerIterations_ = 0;
    int failures_ = 0;
    int unitSteps_ = 0;     ///< searches in a row that ended with their first trial
    double travelled_ = 0;  ///< Å since the pairs were last sorted
    bool patternOutdated_ = true;
    bool steepestDescent_ = false;
    bool hasSecondDerivatives_ = false;  ///< the last search left them, at its end point
    bool wasStuck_ = false;
};

}  // namespace

MinimizerStatus pcgMinimize(FFContext& ctx, std::span<Vec3> x, std::span<Vec3> g, double& energy, int& iteration,
                            Tolerances tolerances, int cycleLimit, InnerDepth depth) {
    // Stands unless `run` returns: an allocation that fails outside the inner guards, as in
    // building the workspace, leaves the lambda before the assignment.
    MinimizerStatus status = MinimizerStatus::OutOfMemory;
    guardAllocation("WARNING: out of memory in PCG-minimizer (1)\n", [&] {
        status = Minimizer(ctx, {x, g, energy}, iteration, tolerances, cycleLimit, depth).run();
    });
    return status;
}

}  // namespace qlmin
