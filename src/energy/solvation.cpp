// Solvation energies as sums over the atoms of a surface tension times an exposed area. SASA_FG has fixed tensions; in
// the SM5.0R models (Hawkins, Cramer and Truhlar, J. Phys. Chem. B 101, 7147, 1997) they depend on the neighbours.
#include "energy/solvation.h"

#include "energy/exposed_area.h"
#include "energy/generalized_born.h"
#include "energy/overlap_area.h"
#include "energy/range_switch.h"
#include "support/elements.h"

namespace qlmin {
namespace {

constexpr double waterRadius = 1.4;  // Å

// What a neighbour at the distance r adds to an atom's tension, in kcal/mol/Å².

Curve carbonTension(int neighbour, double r) {
    switch (neighbour) {
    case Element::C: return -0.08471 * rangeSwitch(r, 0.3, 1.84) + -0.05091 * rangeSwitch(r, 0.3, 1.27);
    case Element::N: {
        const Curve T = rangeSwitch(r, 0.3, 1.84);
        return 0.07899 * (T * T);
    }
    default: return {};
    }
}

/// Falls smoothly from 1 to 0 just before two overlapping spheres part.
Curve contactRamp(double r, double contact) {
    constexpr double width = 0.02;  // Å; much narrower, and the ramp stops a line search as a step would
    const double t = (contact - r) / width;
    if (t >= 1) return {1, 0, 0};
    return {t * t * (3 - 2 * t), 6 * t * (t - 1) / width, (6 - 12 * t) / square(width)};
}

Curve oxygenTension(int neighbour, double r, double contact) {
    switch (neighbour) {
    case Element::C: return 0.17164 * rangeSwitch(r, 0.1, 1.33);
    case Element::N: return 0.36349 * rangeSwitch(r, 0.3, 1.5);
    // The one term that has not faded out when the spheres part, which those of the usual radius do at 3.04 Å. Without
    // the ramp, optimisations stall against a step of several kcal/mol there.
    case Element::O: return r <= 3.05 ? 0.15257 * (nestedSwitch(r, 0.1, 1.33) * contactRamp(r, contact)) : Curve{};
    default: return {};
    }
}

Curve tensionFrom(const FFContext& ctx, int atom, const Overlap& neighbour) {
    const SolvationRow& row = ctx.nonbonded.solvTable[neighbour.atom];
    const double contact = ctx.nonbonded.solvTable[atom].R + row.R;
    switch (ctx.atomicNumbers[atom]) {
    case Element::H: return row.sigmaPrime * rangeSwitch(neighbour.r, 0.3, row.Rhat);
    case Element::C: return carbonTension(ctx.atomicNumbers[neighbour.atom], neighbour.r);
    case Element::O: return oxygenTension(ctx.atomicNumbers[neighbour.atom], neighbour.r, contact);
    default: return {};
    }
}

/// The atom's exposed share of its surface as a function of the distance of one neighbour, the others held still.
Curve shareAlong(const Overlap& neighbour) {
    return neighbour.others * Curve{neighbour.f, neighbour.fSlope, neighbour.fCurvature};
}

/// The gradient is whole; second derivatives are those along each distance by itself.
void addDerivatives(Curve energy, int atom, const Overlap& neighbour, const Evaluation& at) {
    withDerivatives(at.level, [&](auto level) {
        addPairTerm<level>(energy, neighbour.d, 1 / neighbour.r, atom, neighbour.atom, at);
    });
}

double exactArea(FFContext& ctx, int atom, std::span<const Overlap> overlaps) {
    const auto& rows = ctx.nonbonded.solvTable;
    auto& neighbours = ctx.solvation.spheres;
    neighbours.clear();
    for (const Overlap& overlap : overlaps) neighbours.push_back({-overlap.d, rows[overlap.atom].R});
    Sphere own{{}, rows[atom].R};
    return square(rows[atom].R) * sphereExposedArea(own, neighbours, ctx.solvation.exposedArea);
}

double sm5AtomTerm(FFContext& ctx, Solvation method, int atom, const AtomSurface& surface, const Evaluation& at) {
    const bool exact = method == Solvation::Sm50r;
    const double area = exact ? exactArea(ctx, atom, surface.overlaps) : surface.exposedShare * surface.wholeArea;
    double tension = ctx.nonbonded.solvTable[atom].sigma;
    for (const Overlap& neighbour : surface.overlaps) tension += tensionFrom(ctx, atom, neighbour).value;

    if (at.level != Derivatives::None) {
        // An exact area is taken to change in proportion to its estimate.
        const double areaPerShare =
            exact && surface.exposedShare != 0 ? area / surface.exposedShare : surface.wholeArea;
        for (const Overlap& neighbour : surface.overlaps) {
            const Curve byArea = tension * areaPerShare * shareAlong(neighbour);
            addDerivatives(byArea + area * tensionFrom(ctx, atom, neighbour), atom, neighbour, at);
        }
    }
    return tension * area;
}

}  // namespace

double calcSolvSasa(FFContext& ctx, const Evaluation& at) {
    const auto& rows = ctx.nonbonded.solvTable;
    OverlapWalk walk(ctx, at.xyz, waterRadius);
    double energy = 0;
    for (int i = 0; i < std::ssize(rows); ++i) {
        if (rows[i].sigma == 0 || !(rows[i].R > 0)) continue;
        const AtomSurface surface = walk.surfaceOf(i);
        const double alone = rows[i].sigma * surface.wholeArea;
        energy += alone * surface.exposedShare;
        if (at.level == Derivatives::None) continue;
        for (const Overlap& neighbour : surface.overlaps) {
            addDerivatives(alone * shareAlong(neighbour), i, neighbour, at);
        }
    }
    return energy;
}

double calcSolvSM5(FFContext& ctx, Solvation method, const Evaluation& at) {
    const auto& rows = ctx.nonbonded.solvTable;
    if (rows.empty()) return 0;
    OverlapWalk walk(ctx, at.xyz, 0);
    double energy = 0;
    for (int i = 0; i < ctx.nAtoms; ++i) {
        if (rows[i].R > 0) energy += sm5AtomTerm(ctx, method, i, walk.surfaceOf(i), at);
    }
    return method == Solvation::Sm50r ? energy + polarizationEnergy(ctx, at.xyz) : energy;
}

}  // namespace qlmin
