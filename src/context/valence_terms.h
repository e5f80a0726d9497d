// The bonded terms of a force field: what the set-ups write and the kernels read.
//
// Atoms count from 0. A "bond" in an angle, out-of-plane or torsion term is an index into `bondAtoms`, and with it
// into the bond cache.
#pragma once

#include <array>
#include <cmath>
#include <span>

#include "support/allocation.h"
#include "support/bond_table.h"

namespace qlmin {

inline constexpr int noBond = -1;

struct BondTerm {
    int i, j;              ///< i < j
    double bondK;          ///< md/Å; 0 or less switches the term off
    double bondR0;         ///< Å
    int bondMmffType = 0;  ///< MMFF94's bond class, or the code of an eta bond
};

/// The angle at j.
struct Angle {
    int i, j, k;
    int bondIJ, bondJK;
};

struct MmffAngleTerm : Angle {
    double theta0;          ///< rad
    double ka;              ///< md·Å/rad²
    double kbaIJK, kbaKJI;  ///< md/rad
};

struct HarmonicAngleTerm : Angle {
    double theta0;  ///< rad
    double ka;      ///< md·Å/rad²
};

/// A short cosine series. A negative end atom stands for the centroid of a ligand point's members.
struct FourierAngleTerm : Angle {
    double K, C0, C1, C2, C3;
};

/// The series with its minimum, of curvature K, at θ0: K (cos θ - cos θ0)² / (2 sin² θ0), or K (1 - cos 2θ) for an
/// angle that is straight.
inline FourierAngleTerm cosineWell(const Angle& angle, double K, double theta0) {
    const double s = std::sin(theta0);
    const double c = std::cos(theta0);
    if (std::abs(s) < 0.01) return {angle, K, 1, 0, -1, 0};
    const double d = 1 / (4 * s * s);
    return {angle, K, (2 * c * c + 1) * d, -4 * d * c, d, 0};
}

/// Turns the number of a ligand point into the end atom that stands for it, and back.
constexpr int ligandEnd(int point) { return -1 - point; }

/// The centre is j.
struct OopTerm {
    int i, j, k, l;
    int bondJI, bondJK, bondJL;
    double oopK;  ///< md·Å/rad² for Wilson angles, kcal/mol/Å² for the distance from the plane
};

struct Dihedral {
    int i, j, k, l;
    int bondIJ, bondJK, bondKL;
};

struct TorsionTerm : Dihedral {
    std::array<double, 4> torsionV;  ///< kcal/mol
    double torsionConst = 0;         ///< SYBYL's constant
};

struct DihedralConstraintTerm : Dihedral {
    double phi0, cosPhi0, sinPhi0;
    double K;  ///< kcal/mol
};

/// A dummy atom that stands for a group of atoms bound to a metal as a whole.
struct LigandPoint {
    int atom = 0;
    int nMembers = 0;
    std::array<int, maxNeighbours> memberAtoms{};
    double ligandPointK = 0;  ///< md/Å of the spring to the centroid; 0 or less keeps the point exactly there

    std::span<const int> members() const { return std::span(memberAtoms).first(nMembers); }
};

/// The atoms at whose centroid an angle ends. For a real atom this is a view of `end` itself.
inline std::span<const int> atomsOfEnd(const int& end, std::span<const LigandPoint> points) {
    if (end >= 0) return {&end, 1};
    const LigandPoint& point = points[ligandEnd(end)];
    return point.nMembers > 0 ? point.members() : std::span(&point.atom, 1);
}

struct ValenceTerms {
    /// The quartic bonds of MMFF94 and CHARMM, the harmonic ones of SYBYL and X, then the distance constraints.
    CountedVector<BondTerm> bondAtoms;
    int nQuarticBonds = 0;
    int nHarmonicBonds = 0;
    /// Per atom the first force-field bond in which it is the lower atom, or `noBond`.
    CountedVector<int> firstBondOfAtom;

    CountedVector<MmffAngleTerm> mmffAngleAtoms;
    CountedVector<MmffAngleTerm> linearAngleAtoms;
    CountedVector<HarmonicAngleTerm> angleAtoms;
    CountedVector<FourierAngleTerm> fourierAngleAtoms;
    CountedVector<OopTerm> oopAtoms;
    CountedVector<TorsionTerm> torsionAtoms;
    double torsionConstSum = 0;
    CountedVector<LigandPoint> ligandPoints;

    /// A few torsions per central bond, which the step statistics follow.
    CountedVector<Dihedral> bondTorsions;

    // Filled only while constraints are installed; a planar constraint is an out-of-plane term.
    CountedVector<HarmonicAngleTerm> angleConsAtoms;
    CountedVector<FourierAngleTerm> fourierConsAtoms;
    CountedVector<DihedralConstraintTerm> dihedralConsAtoms;

    int nForceFieldBonds() const { return nQuarticBonds + nHarmonicBonds; }
    std::span<const BondTerm> forceFieldBonds() const { return std::span(bondAtoms).first(nForceFieldBonds()); }
    std::span<const BondTerm> constraintBonds() const { return std::span(bondAtoms).subspan(nForceFieldBonds()); }
    /// The dummy atom behind a ligand-point end of a Fourier angle; any other atom is itself.
    int atomOfEnd(int end) const { return end < 0 ? ligandPoints[ligandEnd(end)].atom : end; }
};

/// The force-field bond between two atoms, or `noBond`.
inline int findBondIndex(const ValenceTerms& terms, int a, int b) {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    const int first = terms.firstBondOfAtom[low];
    if (first == noBond) return noBond;
    for (int bond = first; bond < terms.nForceFieldBonds() && terms.bondAtoms[bond].i == low; ++bond) {
        if (terms.bondAtoms[bond].j == high) return bond;
    }
    return noBond;
}

}  // namespace qlmin
