#include "minimizer/pcg_direction.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "energy/pair_classes.h"
#include "energy/periodic_box.h"
#include "minimizer/rigid_motion.h"
#include "minimizer/step_stats.h"
#include "support/lapack.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// What is added to the preconditioner's diagonal before it is factorised, in kcal/mol/Å². Away from a minimum the
/// short-range Hessian is indefinite, and a modified Cholesky factor of it raised a hundred of a protein's pivots, some
/// by 10⁴ times the matrix's norm; modifications that large raise the iterations and the time that a minimisation
/// takes (Xie and Schlick, SIAM J. Optim. 10, 132 (1999)). A shift of the size of the soft torsional and non-bonded
/// curvatures leaves few and small pivots for the modification to raise, and hardly touches the stiff stretches and
/// bends that the factor is there for. Where a pivot still had to be raised by more than the shift, as next to a
/// strained constraint of 10⁹ kcal/mol/Å², the shift grows and the matrix is factorised again.
struct ShiftRule {
    double first = 10;  ///< over peptides and larger drug-like molecules, 5 and 20 took more iterations
    double growth = 4;
    int tries = 8;
};
constexpr ShiftRule preconditionerShift;

/// How long the direction of negative curvature is made, as a share of the steps' length. Over five proteins of 582
/// to 2,586 atoms, 1 and 0.1 took about as many cycles in all, but more on the one of 2,489 atoms, which then ran past
/// the 250 cycles that a host gets at creation.
constexpr double negativeCurvatureShare = 0.3;

/// The least curvature along a direction d, d·H·d / d·d in kcal/mol/Å², that the inner loop takes as positive. On a
/// protein the model of the far pairs is good to about 1e-3 along the softest directions, and the step along one
/// that curves less, rz / curvature, runs out a thousand times further than along the others: the loop's residual grew
/// to a hundred times the gradient, and the line search cut the step back to a fifth. Taken as negative, such a
/// direction is still followed downhill, as far as the remedy goes. Against 1e-6, a protein of 2,489 atoms took 197
/// cycles in place of 247 and the slowest of 30 charged peptides 150 in place of 201; the others moved by a few.
constexpr double leastCurvature = 1e-3;

/// How many conjugate directions of an inner loop are kept to precondition the next: the last ones, which are the
/// softest that it found. From the files and three perturbed starts each of kinase, dhfr and villin, 10 and 40 did as
/// well as 20 on the two smaller proteins, but with 10 a start of kinase stalled in its first stage, and with 40
/// kinase took a median of 245 cycles against 194.
constexpr int keptPairs = 20;

/// The least curvature of a kept direction, in kcal/mol/Å² per Å² of its length. A pair that curves hardly more than
/// `leastCurvature` sends the next loop far along its direction at once, where the far pairs' model may curve the other
/// way: at 3 times the least curvature kinase's last stage stalled, and at 5 and 20 times kinase took a median of 241
/// and 258 cycles.
constexpr double keptCurvature = 10 * leastCurvature;

/// An inner loop that ends on negative curvature within this many steps of its start starts again without the pairs.
/// Near a minimum the pairs of the last point stretch its soft directions, and where one of them hardly curves at the
/// new point, the loop ended on it at its first or second step; the direction of negative curvature added to the steps
/// then raised the gradient, cycle after cycle, until the last stage of a strained allene stalled.
constexpr int misledSteps = 3;

/// How far a deep loop must bring its residual, as a share of the gradient, before its steps' gains may end it. Near a
/// minimum the first steps take the stiff directions and gain most; the soft ones, which are what remains, each gain
/// less than half the average step. Judged by the gains alone, the loops of the third stage of a kinase of 4,427 atoms
/// ended after 4 to 8 steps with 10 to 25 % of the gradient left, and the stage crawled for 450 cycles, the energy
/// falling by 0.01 kcal/mol a cycle. Truncated Newton converges at a rate set by the share of the gradient that each
/// inner loop leaves (Dembo and Steihaug, Math. Program. 26, 190 (1983)). Over 15 perturbed starts of five proteins of
/// 2,263 to 4,334 atoms, 0.03 took as many cycles as the gains alone or fewer on every start, a median of 164 against
/// 181, and over 30 charged peptides at most 210 against 285. 0.1 gained less, and 0.01 took more cycles on one start.
constexpr double deepResidual = 0.03;

/// Under multipoles the products take the far pairs otherwise than the gradient does, which the expansions resolve to
/// about 1 kcal/mol/Å, and a Newton system solved closely led the searches nowhere: `dhfr.sdf` and `kinase.sdf` then
/// stalled at largest atom gradients of 2 and 1 kcal/mol/Å, where they had converged in 156 and 489 cycles.
double truncatableResidual(const FFContext& ctx, InnerDepth depth) {
    const bool close = depth == InnerDepth::Deep && !usesMultipoles(ctx);
    return close ? deepResidual : std::numeric_limits<double>::infinity();
}

/// Whether the loop ends where the line search can take no atom further. Under multipoles and a solvent model, whose
/// products follow the gradient less closely, it runs on as it did before. Under FARMPM, over 12 runs of three
/// proteins and their perturbed starts, a quarter stalled without the boundary and a third with it, and `dhfr.sdf`,
/// which converges without, was among them. Under SASA_FG `kinase.sdf` converges in 385 cycles without, and stalled
/// with it after 1,036; under SM50RCHEAP `dhfr.sdf` and `kinase.sdf` stall either way, but with it at largest atom
/// gradients of 3 and 18 kcal/mol/Å in place of 0.06 and 5.
bool endsAtReach(const FFContext& ctx, bool steepestDescent) {
    return !steepestDescent && !usesMultipoles(ctx) && solvationOf(ctx.keyFlags2) == Solvation::None;
}

int iterationLimit(int nVariables, InnerDepth depth) {
    const int standard = static_cast<int>(std::sqrt(nVariables / 2.0)) + 10;
    return std::min(depth == InnerDepth::Deep ? 2 * standard : standard, nVariables - 1);
}

/// Frozen atoms hold a molecule in place, and a point group leaves too few variables to describe a rigid motion.
bool floatsFreely(const FFContext& ctx) { return !(ctx.keyFlags & KeyFlag::Partial) && !ctx.variables.symmetryUsed; }

/// In a periodic box a turn moves the atoms against the images of the others, which stay put, so it is no zero mode:
/// removing it from every step took most of what the gradient of a box of waters asked for.
bool turnsFreely(const FFContext& ctx) { return !PeriodicBox(ctx).repeats(); }

/// The names are the textbook's: residual r, preconditioned residual z, conjugate direction d, and w = H·d.
class InnerLoop {
public:
    InnerLoop(const FFContext& ctx, std::span<const Vec3> x, std::span<const Vec3> g, std::span<Vec3> p,
              DirectionWork& work)
        : ctx_(ctx),
          work_(work),
          x_(x),
          g_(g),
          p_(p),
          r_(work.residual),
          z_(work.preconditioned),
          d_(work.conjugate),
          w_(work.product),
          gradientNorm_(std::sqrt(vectorDot(g, g))) {
        if (floatsFreely(ctx)) body_ = rigidBodyOf(x, turnsFreely(ctx));
    }

    DirectionResult run(bool steepestDescent, InnerDepth depth) {
        steepestDescent_ = steepestDescent;
        truncatableResidual_ = truncatableResidual(ctx_, depth);
        endsAtReach_ = endsAtReach(ctx_, steepestDescent);
        const int limit = steepestDescent ? 1 : iterationLimit(ctx_.variables.nVariables(), depth);
        if (!steepestDescent) factorise();
        solve(limit);
        if (result_.exit == InnerExit::NegativeCurvature && result_.iterations < misledSteps && !work_.pairs.empty()) {
            // The pairs were measured at the last point. Where the directions that they make curve downwards at once,
            // they mislead here, and the loop starts again with the factor alone. The steps that it took meanwhile
            // measured the curvature here, and are passed on with the rest.
            work_.pairs.clear();
            solve(limit);
        }
        // A loop that took no step has nothing to pass on, and keeps what it had.
        if (!work_.nextPairs.empty()) std::swap(work_.pairs, work_.nextPairs);
        work_.nextPairs.clear();
        if (result_.exit == InnerExit::NegativeCurvature) applyRemedy();
        if (!isTrustworthy()) rescale();
        return result_;
    }

private:
    /// One pass of the loop, from the gradient.
    void solve(int limit) {
        result_ = {};
        poorSteps_ = 0;
        start();
        result_.exit = iterate(limit);
    }

    void start() {
        std::ranges::fill(p_, Vec3{});
        setDownhill(r_);
        if (steepestDescent_) {
            setDownhill(z_);
            project(z_);
        } else {
            precondition();
            if (isTooLong(z_) && !work_.pairs.empty()) {
                // The pairs stretch the soft directions of the last point, and stretched this far they would carry
                // the loop off at the first step. Every step is then preconditioned by the factor alone, as conjugate
                // gradients need them all preconditioned alike.
                work_.pairs.clear();
                precondition();
            }
        }
        if (isTooLong(z_)) setDownhill(z_);
        blasCopy(z_, d_);
    }

    bool isTooLong(std::span<const Vec3> z) const { return vectorDot(z, z) > 10 * square(gradientNorm_); }

    void factorise() {
        double shift = preconditionerShift.first;
        for (int retry = 1; modifiedCholeskyFactor(work_.factor, ctx_.pcg, shift) > shift; ++retry) {
            if (retry == preconditionerShift.tries) break;
            shift *= preconditionerShift.growth;
        }
    }

    InnerExit iterate(int limit) {
        double rz = vectorDot(r_, z_);
        while (true) {
            calcHD(ctx_, d_, w_, work_.productWork);
            const double curvature = vectorDot(d_, w_), squaredLength = vectorDot(d_, d_);
            if (!(curvature > leastCurvature * squaredLength)) return InnerExit::NegativeCurvature;
            if (!steepestDescent_ && curvature > keptCurvature * squaredLength)
                work_.nextPairs.add(d_, w_, curvature, [&](std::span<Vec3> v) { project(v); });

            const double previousModel = result_.modelChange;
            const double alpha = rz / curvature, reachable = withinReach(alpha);
            advance(reachable);
            if (reachable < alpha) return InnerExit::Truncated;
            if (const auto exit = truncationTest(previousModel)) return *exit;
            if (result_.iterations >= limit) return InnerExit::IterationLimit;

            precondition();
            const double nextRz = vectorDot(r_, z_);
            if (square(nextRz) < 1e-32) return InnerExit::ResidualVanished;
            const double beta = nextRz / rz;
            for (std::size_t i = 0; i < d_.size(); ++i) d_[i] = z_[i] + beta * d_[i];
            rz = nextRz;
        }
    }

    /// The longest step t <= alpha along d after which p moves no atom further than the line search can take it. Steps
    /// beyond fit the model where the search never goes, so the loop ends on that boundary, as a trust-region loop
    /// ends on its radius (Steihaug, SIAM J. Numer. Anal. 20, 626 (1983)). Far from a minimum the loop otherwise ran on
    /// along soft directions for tens of steps, and the direction that it left was cut back to 1 Å at the end. Over
    /// 15 perturbed starts of five proteins of 2,379 to 4,334 atoms, the boundary lowered the median from 164 cycles
    /// to 139 and the processor time by a sixth, and over 30 charged peptides the most from 210 to 180. At 1 Å in
    /// place of the search's reach the slowest peptide's perturbed starts took 231 to 257 cycles, and at 0.5 Å a start
    /// of a kinase of 4,185 atoms took 340.
    double withinReach(double alpha) const {
        if (!endsAtReach_) return alpha;
        constexpr double squaredReach = square(searchReach);
        double reachable = alpha;
        for (std::size_t i = 0; i < p_.size(); ++i) {
            if (squaredLength(p_[i] + alpha * d_[i]) <= squaredReach) continue;
            // The positive root of |p + t·d|² = reach², where |p| is within it.
            const double a = squaredLength(d_[i]), b = vecDot(p_[i], d_[i]), c = squaredLength(p_[i]) - squaredReach;
            reachable = std::min(reachable, (std::sqrt(std::max(0.0, b * b - a * c)) - b) / a);
        }
        return std::max(reachable, 0.0);
    }

    void advance(double alpha) {
        for (std::size_t i = 0; i < p_.size(); ++i) p_[i] += alpha * d_[i];
        for (std::size_t i = 0; i < r_.size(); ++i) r_[i] -= alpha * w_[i];
        const double residual = std::sqrt(vectorDot(r_, r_));
        ++result_.iterations;
        result_.relativeResidual = residual / gradientNorm_;
        result_.modelChange = 0.5 * (vectorDot(p_, r_) + vectorDot(p_, g_));
        if (ctx_.printLevel > 3) {
            mmPrintf(" ..pcg: %2d %12.4e %12.3e %12.4g %4d %2d\n", result_.iterations, result_.modelChange,
                     result_.relativeResidual, residual, 0, -1);
        }
    }

    /// Ends the loop after three steps in a row that each gained less than half of the average step, once the
    /// residual is below `truncatableResidual_`.
    std::optional<InnerExit> truncationTest(double previousModel) {
        const bool rose = result_.modelChange > previousModel;
        const bool poor = rose || result_.iterations * (1 - previousModel / result_.modelChange) < 0.5;
        poorSteps_ = poor ? poorSteps_ + 1 : 0;
        if (poorSteps_ < 3 || result_.relativeResidual > truncatableResidual_) return std::nullopt;
        return rose ? InnerExit::ModelRose : InnerExit::Truncated;
    }

    void precondition() {
        applyPreconditioner();
        project(z_);
    }

    /// z = M⁻¹·r, with M⁻¹ updated by the pairs of the last loop (Morales and Nocedal, SIAM J. Optim. 10, 1079 (2000)).
    void applyPreconditioner() {
        if (work_.pairs.empty()) return sparseSolve(work_.factor, r_, z_);
        work_.pairs.apply(r_, z_, [&](std::span<const Vec3> q, std::span<Vec3> z) { sparseSolve(work_.factor, q, z); });
    }

    /// The steps taken so far lowered the model and point downhill, so they are kept, and the direction of negative
    /// curvature is added to them, pointing downhill: without it a saddle point, whose gradient is nearly zero, could
    /// not be left. Before the first step, the preconditioned gradient serves.
    /// Taking turns between the direction of negative curvature, the plain gradient and the steps alone discards the
    /// loop's work: on a protein every other Newton step then moved its atoms by less than 1e-5 Å.
    void applyRemedy() {
        if (result_.iterations == 0) {
            result_.remedy = CurvatureRemedy::SteepestDescent;
            return blasCopy(z_, p_);
        }
        result_.remedy = CurvatureRemedy::AlongIt;
        const double length = negativeCurvatureShare * std::sqrt(vectorDot(p_, p_) / vectorDot(d_, d_));
        const double scale = vectorDot(g_, d_) > 0 ? -length : length;
        for (std::size_t i = 0; i < p_.size(); ++i) p_[i] += scale * d_[i];
    }

    bool isTrustworthy() const {
        if (result_.exit == InnerExit::NegativeCurvature || result_.exit == InnerExit::ResidualVanished) return false;
        return (result_.exit == InnerExit::Truncated || result_.relativeResidual < 5) &&
               std::isfinite(vectorDot(p_, p_));
    }

    /// Makes p point downhill, to the model's minimum along it; if that is over 1 Å away, 0.5 Å will do.
    void rescale() {
        if (!(vectorDot(g_, p_) < 0) || !std::isfinite(vectorDot(p_, p_))) setDownhill(p_);
        calcHD(ctx_, p_, w_, work_.productWork);
        const double curvature = vectorDot(p_, w_);
        double scale = curvature > 1e-32 && std::isfinite(curvature) ? -vectorDot(g_, p_) / curvature : 1;
        const double largestMove = gradientStats(p_).maxAtom;
        if (scale * largestMove > 1) scale = 0.5 / largestMove;
        for (Vec3& move : p_) move *= scale;
    }

    void setDownhill(std::span<Vec3> v) const { std::ranges::transform(g_, v.begin(), std::negate{}); }
    void project(std::span<Vec3> v) const {
        if (body_) projectRigidMotion(*body_, x_, v);
    }

    const FFContext& ctx_;
    DirectionWork& work_;
    std::span<const Vec3> x_, g_;
    std::span<Vec3> p_, r_, z_, d_, w_;
    double gradientNorm_;
    std::optional<RigidBody> body_;
    int poorSteps_ = 0;
    double truncatableResidual_ = 0;  ///< relative to the gradient
    bool steepestDescent_ = false;
    bool endsAtReach_ = false;
    DirectionResult result_;
};

}  // namespace

int DirectionResult::code() const {
    if (exit != InnerExit::NegativeCurvature) return static_cast<int>(exit);
    return 10 * static_cast<int>(remedy) + (iterations <= 1 ? 1 : 2);
}

DirectionWork::DirectionWork(const FFContext& ctx)
    : residual(ctx.variables.nVariableAtoms),
      preconditioned(residual),
      conjugate(residual),
      product(residual),
      productWork(ctx.nAtoms),
      pairs(residual.size(), keptPairs),
      nextPairs(residual.size(), keptPairs) {}

DirectionResult pcgDirection(const FFContext& ctx, std::span<const Vec3> x, std::span<const Vec3> g, std::span<Vec3> p,
                             bool steepestDescent, InnerDepth depth, DirectionWork& work) {
    return InnerLoop(ctx, x, g, p, work).run(steepestDescent, depth);
}

}  // namespace qlmin
