/*
 * Sets the numbers of one cycle against their thresholds and turns the outcome into credit. The
 * flags are overwritten at each test, while the credit carries over from cycle to cycle, so one
 * Convergence object has to see the cycles in order.
 */
#include "minimizer/convergence.h"

#include <algorithm>
#include <cmath>

namespace qlmin {
namespace {

// A rise in energy is a negative drop and would pass the threshold, so the sign is tested too,
// unless the line search failed. The added 1 keeps the scale from vanishing near zero energy: with
// tolE at 1e-6 and an energy of -99, the drop must be below 1e-4.
bool passesEnergyGroup(const Cycle& cycle, const Criteria& criteria) {
    const auto within = [](Criterion criterion, double scale) { return criterion.value < criterion.threshold * scale; };
    const double energyScale = std::abs(cycle.energy) + 1;
    return within(criteria.energyDrop, energyScale) && (cycle.energyDrop > 0 || cycle.search.failed()) &&
           within(criteria.stepSize, 1 + cycle.rmsCoordinate) && within(criteria.rmsComponent, energyScale);
}

}  // namespace

Criteria criteriaOf(const Cycle& cycle, Tolerances tolerances) {
    return {
        .energyDrop = {cycle.energyDrop, tolerances.tolE},
        .stepSize = {cycle.stepSize, std::sqrt(tolerances.tolE)},
        .rmsComponent = {cycle.rmsGradient, std::pow(tolerances.tolE, 0.33333)},
        .maxGradient = {cycle.gradient.maxAtom, tolerances.tolG},
        .rmsGradient = {cycle.gradient.rms, 0.5 * tolerances.tolG},
        .maxDistance = {cycle.change.distance.max, tolerances.tolB},
        .rmsDistance = {cycle.change.distance.rms, 0.05 * tolerances.tolB},
    };
}

void Convergence::test(const Cycle& cycle, Tolerances tolerances, double gradientResolution) {
    const Criteria criteria = criteriaOf(cycle, tolerances);
    // A step that was not taken says nothing about how near the minimum is.
    const bool moved = !cycle.search.stuck();
    maxGradient = criteria.maxGradient.passed();
    rmsGradient = criteria.rmsGradient.passed();
    maxDistance = moved && criteria.maxDistance.passed();
    rmsDistance = moved && criteria.rmsDistance.passed();
    gradientFarAbove = cycle.gradient.maxAtom > std::max(stalledGradientFactor * tolerances.tolG, gradientResolution);
    belowResolution = cycle.gradient.maxAtom < gradientResolution;
    // The second limit takes over once tolE exceeds 0.01: at 0.1 the share would be 1e-4 and is
    // cut to 1e-5.
    const double restingShare = std::min(restingEnergyShare * criteria.energyDrop.threshold, restingEnergyChange);
    energyAtRest = std::abs(cycle.energyDrop) < restingShare * (std::abs(cycle.energy) + 1);

    const bool gradientVanished = cycle.gradient.maxAtom < 0.0002 * tolerances.tolG;
    energyGroup = gradientVanished || (moved && passesEnergyGroup(cycle, criteria));
    gradientGroup = gradientVanished || (maxGradient && rmsGradient);
    const bool geometryGroup = gradientVanished || (maxDistance && rmsDistance);
    if (gradientVanished) credit += 5;

    // More than 3 credits are needed, so two cycles with all three groups suffice, or four with
    // two. A vanished gradient passes all groups and earns at least 7 at once. A cycle that moved
    // but passed fewer than two groups loses everything; one that was stuck keeps its credit.
    const int groups = int{energyGroup} + int{gradientGroup} + int{geometryGroup};
    if (groups == 3) {
        credit += cycle.rmsGradient < 0.00002 * tolerances.tolG ? 4 : 2;
    } else if (groups == 2) {
        credit += 1;
    } else if (moved) {
        credit = 0;
    }
}

}  // namespace qlmin
