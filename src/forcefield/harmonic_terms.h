// Building the valence terms of the two harmonic force fields, SYBYL and X, from parameters in their own units.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "forcefield/connectivity.h"

namespace qlmin {

/// ½·k·(r - r0)²
struct Stretch {
    double r0;  ///< Å
    double k;   ///< kcal/mol/Å²
};

/// ½·k·(θ - θ0)²
struct Bend {
    double theta0;  ///< degrees
    double k;       ///< kcal/mol/deg²
};

/// One of the four terms of the torsion series.
struct Twist {
    int periodicity = 0;
    double V = 0;         ///< kcal/mol
    double constant = 0;  ///< kcal/mol; half of it is added to the energy

    bool fitsSeries() const { return periodicity >= 1 && periodicity <= 4; }
};

/// A bridge, which the MMFF94 typer may have left in the bond table, is a single bond here.
constexpr int plainBondType(int type) { return type == BondType::Bridge ? BondType::Single : type; }

inline int plainBondType(const FFContext& ctx, int i, int j) { return plainBondType(ctx.bondTable.getBondType(i, j)); }

/// Calls visit(i, j, plain type) like `forEachBond`, but passes over the eta bonds between real atoms: they belong to
/// MMFF94's model of a ligand, and would give the metal angles that fight its real ones.
template <class Visit>
void forEachPlainBond(const FFContext& ctx, Visit&& visit) {
    forEachBond(ctx, [&](int i, int j, int type) {
        if (type >= BondType::Bridge || ctx.isDummy(i) || ctx.isDummy(j)) visit(i, j, plainBondType(type));
    });
}

/// Calls visit(term) once for each trivalent centre, with the constant still 0.
template <class Visit>
void forEachTrivalentCentre(const FFContext& ctx, CountedBonds counted, Visit&& visit) {
    CountedVector<bool> visited(ctx.nAtoms);
    forEachAngle(ctx, [&](const Angle& angle) {
        if (visited[angle.j]) return;
        if (const auto term = trivalentCentre(ctx, angle, counted)) {
            visited[angle.j] = true;
            visit(*term);
        }
    });
}

/// Calls visit(dihedral) for every path along three stretch terms.
template <class Visit>
void forEachTorsion(const FFContext& ctx, Visit&& visit) {
    for (int bond = 0; bond < ctx.terms.nForceFieldBonds(); ++bond) {
        forEachTorsionAround(ctx, bond, [&](const Dihedral& path, int /*typeIJ*/, int /*typeKL*/) {
            if (path.bondIJ != noBond && path.bondKL != noBond) visit(path);
        });
    }
}

void appendStretch(ValenceTerms& terms, int i, int j, Stretch stretch);
/// They must come in the order of `forEachAngle`.
void appendBend(ValenceTerms& terms, const Angle& angle, Bend bend);
/// The energy is ½·k·d², with k in kcal/mol/Å².
void appendOop(ValenceTerms& terms, OopTerm term, double k);
/// The twist must fit the series.
void appendTorsion(ValenceTerms& terms, const Dihedral& path, Twist twist);

/// In degrees.
double currentAngle(std::span<const Vec3> xyz, const Angle& angle);

/// The reference angles i-j-k and j-k-l of a torsion, in degrees.
struct RestAngles {
    double atJ, atK;
};

RestAngles restAngles(const ValenceTerms& terms, const Dihedral& path, double withoutTerm);

/// Fills `pairs14`. Atoms that a ring also makes neighbours, or the ends of an angle, are left out of it and of
/// `angle14Pairs`.
State list14Pairs(FFContext& ctx);

}  // namespace qlmin
