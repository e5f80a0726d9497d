// The energies of the bonded terms. The stretch kernels fill the bond cache, so they run first.
#pragma once

#include <span>

#include "context/energy_state.h"
#include "context/valence_terms.h"
#include "energy/evaluation.h"

namespace qlmin {

// `lengths` is the stretch of the bond cache that belongs to `bonds`.
double calcStretchMMFF(std::span<const BondTerm> bonds, std::span<BondLength> lengths, const Evaluation& at);
double calcStretchHarmonic(std::span<const BondTerm> bonds, std::span<BondLength> lengths, const Evaluation& at);
double calcLigandPoints(std::span<const LigandPoint> points, const Evaluation& at);

struct BendEnergy {
    double bend = 0, stretchBend = 0;
};

/// The bent and the linear angles.
BendEnergy calcBendMMFF(const ValenceTerms& terms, const BondCache& lengths, const Evaluation& at);
double calcBendHarmonic(std::span<const HarmonicAngleTerm> angles, const BondCache& lengths, const Evaluation& at);
double calcBendFourier(std::span<const FourierAngleTerm> angles, std::span<const LigandPoint> points,
                       const BondCache& lengths, const Evaluation& at);

double calcOopWilson(std::span<const OopTerm> centres, const BondCache& lengths, const Evaluation& at);
double calcOopDist(std::span<const OopTerm> centres, const Evaluation& at);

double calcTorsion(const ValenceTerms& terms, const BondCache& lengths, const Evaluation& at);
double calcDihedralCons(std::span<const DihedralConstraintTerm> constraints, const BondCache& lengths,
                        const Evaluation& at);

}  // namespace qlmin
