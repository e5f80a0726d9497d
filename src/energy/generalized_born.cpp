// Coulomb radii, Born radii by concentric shells, and the generalized-Born sum.
#include "energy/generalized_born.h"

#include <algorithm>
#include <cmath>

#include "energy/exposed_area.h"
#include "energy/range_switch.h"
#include "support/constants.h"
#include "support/elements.h"

namespace qlmin {
namespace {

constexpr double waterScreening = 0.49375;  // (1 - 1/80) / 2
constexpr double defaultD = 4;
constexpr double wholeSphere = 12.566370616;

// Each shell lies this much further out from the atom's surface than the one before; the first within 0.05 Å.
constexpr double shellGrowth = 1.5;
constexpr double logShellGrowth = 0.4054651081081644;
constexpr double firstShell = 0.05;

/// A hydrogen shrinks on nitrogen and oxygen.
double hydrogenRadius(const FFContext& ctx, std::span<const Vec3> xyz, int hydrogen) {
    constexpr double unbonded = 1.28;
    constexpr double switchWidth = 0.3;
    double radius = unbonded;
    for (const auto [k, bondType] : ctx.bondTable.neighbours(hydrogen)) {
        if (bondType == BondType::Ligand) continue;
        if (ctx.atomicNumbers[k] != Element::N && ctx.atomicNumbers[k] != Element::O) continue;
        const double r = pointDistance(xyz[hydrogen], xyz[k]);
        const double Rhat = ctx.nonbonded.solvTable[k].Rhat;
        if (r < Rhat + switchWidth) radius -= unbonded * nestedSwitch(r, switchWidth, Rhat).value;
    }
    return radius;
}

double coulombRadius(const FFContext& ctx, std::span<const Vec3> xyz, int atom) {
    const SolvationRow& row = ctx.nonbonded.solvTable[atom];
    if (ctx.atomicNumbers[atom] == Element::H && row.charge == 0) return hydrogenRadius(ctx, xyz, atom);
    return row.coulombRadius > 0 ? row.coulombRadius : row.mmffRadius + 0.7;
}

/// The radius about `own` that encloses every sphere.
double outerShellRadius(std::span<const Sphere> spheres, const Sphere& own) {
    double outer = own.radius;
    for (const Sphere& other : spheres) outer = std::max(outer, pointDistance(other.centre, own.centre) + other.radius);
    return outer;
}

int shellCount(double thickness) {
    const double count = std::log(thickness / firstShell) / logShellGrowth + 1;
    return std::isfinite(count) ? static_cast<int>(count) : 0;
}

/// The distance at which two charges in a vacuum would interact as these do through the solvent.
double effectiveDistance(const FFContext& ctx, std::span<const Vec3> xyz, int i, int j) {
    const auto& rows = ctx.nonbonded.solvTable;
    const double D = ctx.atomicNumbers[i] == ctx.atomicNumbers[j] && rows[i].D > 0 ? rows[i].D : defaultD;
    const double r2 = squaredLength(xyz[i] - xyz[j]);
    const double C = rows[i].bornRadius * rows[j].bornRadius;
    return std::sqrt(r2 + C * std::exp(-r2 / (D * C)));
}

}  // namespace

// The inverse radius is the integral of f(r)/r², f being the exposed fraction of the shell of radius r. It is taken by
// parts, with f linear between shells.
double calcBornRadius(std::span<const Sphere> spheres, int atom, ExposedAreaScratch& scratch) {
    Sphere shell = spheres[atom];
    const double thickness = outerShellRadius(spheres, shell) - shell.radius;
    const int nShells = shellCount(thickness);

    double exposed = sphereExposedArea(shell, spheres, scratch) / wholeSphere;
    const double surface = shell.radius;
    double inverse = exposed / surface;
    double height = thickness / std::pow(shellGrowth, nShells);
    for (int s = 0; s < nShells; ++s, height *= shellGrowth) {
        const double inner = shell.radius;
        const double innerExposed = exposed;
        shell.radius = surface + height;
        const double logRatio = std::log(shell.radius / inner);
        exposed = sphereExposedArea(shell, spheres, scratch) / wholeSphere;
        inverse += (exposed - innerExposed) / (shell.radius - inner) * logRatio;
    }
    return 1 / inverse;
}

double polarizationEnergy(FFContext& ctx, std::span<const Vec3> xyz) {
    auto& rows = ctx.nonbonded.solvTable;
    SolvationScratch& scratch = ctx.solvation;
    auto& charged = scratch.chargedAtoms;
    charged.clear();
    for (int i = 0; i < ctx.nAtoms; ++i) {
        if (rows[i].R > 0 && rows[i].charge != 0) charged.push_back(i);
    }
    if (charged.empty()) return 0;

    scratch.spheres.resize(ctx.nAtoms);
    for (int i = 0; i < ctx.nAtoms; ++i) scratch.spheres[i] = {xyz[i], coulombRadius(ctx, xyz, i)};

    double sum = 0;
    for (const int j : charged) {
        rows[j].bornRadius = calcBornRadius(scratch.spheres, j, scratch.exposedArea);
        sum += square(rows[j].charge) / rows[j].bornRadius;
        for (const int i : charged) {
            if (i == j) break;
            sum += 2 * rows[i].charge * rows[j].charge / effectiveDistance(ctx, xyz, i, j);
        }
    }
    return -coulombConstant * waterScreening * sum;
}

}  // namespace qlmin
