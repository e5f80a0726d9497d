// The parameters of the non-bonded terms, and the atom pairs sorted by how they are evaluated.
#pragma once

#include <cstddef>

#include "support/allocation.h"
#include "support/pair_list.h"

namespace qlmin {

/// Between `vdw` and `vdw2` a pair's energy is -c0·u³·(1 + c1·u·(1 + c2·u)), with u = vdw2 - r.
struct VdwSwitchCoeffs {
    double c0 = 0, c1 = 0, c2 = 0;
};

struct VdwPair {
    double vdwRStar = 0;  ///< Å
    double vdwEps = 0;    ///< kcal/mol
    VdwSwitchCoeffs vdwSwitchCoeffs;
};

/// Between `farElect` and `farElect2`, 1/ρ becomes 1/ρ - C + A·x³·(1 + B·x), with x = r - farElect.
struct ChargeSmoothing {
    double A = 0, B = 0, C = 0;
};

struct SolvationRow {
    double R = -1;          ///< Å
    double p = 1;           ///< overlap parameter
    double sigma = 0;       ///< surface tension, kcal/mol/Å²
    double sigmaPrime = 0;  ///< the tension that this atom gives a hydrogen on it
    double Rhat = 0;        ///< the range of that, Å
    double unused = 0;
    double coulombRadius = 0;  ///< Å
    double D = 0;              ///< factor in the generalized-Born exponent
    double charge = 0;
    double bornRadius = 0;
    double mmffRadius = 0;  ///< half the type's R*, from which a missing radius is estimated
};

struct NonbondedParameters {
    CountedVector<double> charges;  ///< empty under SYBYL and X
    int nVdwClasses = 0;
    CountedVector<int> vdwClass;
    CountedVector<VdwPair> vdwPairs;        ///< nVdwClasses², both triangles filled
    CountedVector<SolvationRow> solvTable;  ///< empty without a solvent

    const VdwPair& vdwOfClasses(int a, int b) const { return vdwPairs[static_cast<std::size_t>(a) * nVdwClasses + b]; }
    const VdwPair& vdwOfAtoms(int i, int j) const { return vdwOfClasses(vdwClass[i], vdwClass[j]); }
};

struct ClassChangeLists {
    PairList touchToNear, nearToTouch, nearToMid, midToNear, midToFar, farToMid;
};

/// Every list has the atom count as its stride.
struct PairClasses {
    // From the force-field set-up.
    PairList pairs14;
    PairList angle14Pairs;      ///< ends of angles without a term that count as 1-4 pairs
    PairList ligandAnglePairs;  ///< ends of angles without a term that do not interact at all
    PairList excludedPairs;     ///< in no distance class: bonds, angle ends and all of the above

    // By distance. Every other pair is far.
    PairList touchPairs, nearPairs, midPairs;
    int nNonbondedPairs = 0;   ///< far ones included
    bool pairsSorted = false;  ///< false before the first classification, and after one that ran out of memory
    ClassChangeLists classChangeLists;

    // The work of the last multipole evaluation.
    int nDirectBoxPairs = 0;
    int nM2L = 0;

    int nFarPairs() const {
        return nNonbondedPairs - touchPairs.pairCount() - nearPairs.pairCount() - midPairs.pairCount();
    }
};

}  // namespace qlmin
