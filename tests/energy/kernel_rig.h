// The valence kernels without a force field: hand-written terms, and a Hessian with a block for every pair.
#pragma once

#include <vector>

#include "energy/valence_kernels.h"

namespace qlmin::test {

// Fill in the terms, call evaluate, then read gradient and hessian. Both are rebuilt at the start
// of evaluate, so results do not pile up over repeated calls.
class KernelRig {
public:
    ValenceTerms terms;  ///< the bonds are harmonic, apart from the first `nQuarticBonds`
    bool wilsonAngles = true;

    std::vector<Vec3> gradient;
    SparseHessian hessian;

    double evaluate(std::span<const Vec3> xyz, Derivatives level = Derivatives::Second) {
        clear(static_cast<int>(xyz.size()));
        const Evaluation at{xyz, level, gradient, hessian};
        const std::span<const BondTerm> bonds = terms.bondAtoms;
        // One slot for each bond, in the order of bondAtoms. The stretch kernels get this cache
        // before the bend, out-of-plane and torsion kernels, so keep that order.
        BondCache lengths(bonds.size());
        const int nQuartic = terms.nQuarticBonds;

        double energy = calcStretchMMFF(bonds.first(nQuartic), lengths, at);
        // Bonds and cache are cut at the same offset so that a bond keeps its own slot: with 2
        // quartic bonds out of 5, this call gets bonds 2 to 4 and slots 2 to 4.
        energy += calcStretchHarmonic(bonds.subspan(nQuartic), std::span(lengths).subspan(nQuartic), at);
        energy += calcLigandPoints(terms.ligandPoints, at);
        const BendEnergy bends = calcBendMMFF(terms, lengths, at);
        energy += bends.bend + bends.stretchBend;
        energy += calcBendHarmonic(terms.angleAtoms, lengths, at);
        energy += calcBendFourier(terms.fourierAngleAtoms, terms.ligandPoints, lengths, at);
        energy += wilsonAngles ? calcOopWilson(terms.oopAtoms, lengths, at) : calcOopDist(terms.oopAtoms, at);
        energy += calcTorsion(terms, lengths, at);
        return energy + calcDihedralCons(terms.dihedralConsAtoms, lengths, at);
    }

private:
    void clear(int nAtoms) {
        gradient.assign(nAtoms, {});
        hessian = {};
        hessian.hessRowStart = {0};
        // Lists the upper triangle row by row, diagonal included. Three atoms give columns 0 1 2 1
        // 2 2 and row starts 0 3 5 6.
        for (int low = 0; low < nAtoms; ++low) {
            for (int high = low; high < nAtoms; ++high) hessian.hessColumns.push_back(high);
            hessian.hessRowStart.push_back(static_cast<int>(hessian.hessColumns.size()));
        }
        hessian.hessValues.resize(hessian.hessColumns.size());
        hessian.nbDiagBlocks.resize(nAtoms);
        hessian.farDiagBlocks.resize(nAtoms);
    }
};

}  // namespace qlmin::test
