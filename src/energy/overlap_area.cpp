#include "energy/overlap_area.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "energy/evaluation.h"

namespace qlmin {
namespace {

// How much of an overlap counts. Atoms joined through bonds cover much of the same surface.
constexpr double oneBondAway = 0.8875;
constexpr double twoBondsAway = 0.3516;
constexpr double unconnected = 1;

constexpr double samePlace = 1e-11;  // Å

/// How deep two spheres overlap, as a function of their distance. The plain depth has a kink at contact; minima tend to
/// sit on such kinks, where no optimiser converges, so a cubic rounds it off over the first thousandth of an ångström.
Curve overlapDepth(double contact, double r) {
    constexpr double rounding = 1e-3;
    const double depth = contact - r;
    if (depth >= rounding) return {depth, -1, 0};
    if (!(depth > 0)) return {};
    const double t = depth / rounding;
    return {depth * t * (2 - t), t * (3 * t - 4), (4 - 6 * t) / rounding};
}

/// The area that a sphere of radius Rk at the distance r takes from one of radius Ri, both widened by the probe.
Curve sphereOverlapTerm(double Ri, double Rk, double probe, double r) {
    const double inverse = 1 / r;
    const double excess = (Rk - Ri) * inverse;
    const Curve bySize{1 + excess, -excess * inverse, 2 * excess * inverse * inverse};
    return std::numbers::pi * (Ri + probe) * (overlapDepth(Ri + Rk + 2 * probe, r) * bySize);
}

}  // namespace

OverlapWalk::OverlapWalk(FFContext& ctx, std::span<const Vec3> xyz, double probe)
    : ctx_(ctx),
      rows_(ctx.nonbonded.solvTable),
      xyz_(xyz),
      probe_(probe),
      overlaps_(ctx.solvation.overlaps),
      metBy_(ctx.solvation.metBy) {
    metBy_.assign(rows_.size(), -1);
    for (const SolvationRow& row : rows_) largestRadius_ = std::max(largestRadius_, row.R);
}

AtomSurface OverlapWalk::surfaceOf(int atom) {
    overlaps_.clear();
    metBy_[atom] = atom;
    walkBonds(atom);
    searchGrid(atom);

    // Products from either end, since a share that is 0 cannot be divided out.
    double before = 1;
    for (Overlap& overlap : overlaps_) {
        overlap.others = before;
        before *= overlap.f;
    }
    double after = 1;
    for (std::size_t k = overlaps_.size(); k-- > 0;) {
        overlaps_[k].others *= after;
        after *= overlaps_[k].f;
    }
    return {wholeArea(atom), before, overlaps_};
}

// The bonded atoms come first, so that in a three-membered ring each counts once, and as bonded.
void OverlapWalk::walkBonds(int i) {
    const auto leadsOn = [&](Neighbour bond) { return bond.type != BondType::Ligand && rows_[bond.atom].R > 0; };
    const Neighbours bonds = ctx_.bondTable.neighbours(i);
    for (const Neighbour bond : bonds) {
        if (leadsOn(bond)) meetThroughBonds(i, bond.atom, oneBondAway);
    }
    for (const Neighbour bond : bonds) {
        if (!leadsOn(bond)) continue;
        for (const Neighbour next : ctx_.bondTable.neighbours(bond.atom)) {
            if (leadsOn(next)) meetThroughBonds(i, next.atom, twoBondsAway);
        }
    }
}

void OverlapWalk::meetThroughBonds(int i, int k, double connectivity) {
    if (std::exchange(metBy_[k], i) != i) listIfOverlapping(i, k, connectivity);
}

void OverlapWalk::searchGrid(int i) {
    const double ownReach = rows_[i].R + 2 * probe_;
    forEachAtomNear(ctx_.grid, xyz_[i], ownReach + largestRadius_, [&](int k) {
        const double Rk = rows_[k].R;
        if (squaredLength(xyz_[i] - xyz_[k]) < square(ownReach + Rk) && Rk > 0 && metBy_[k] != i) {
            listIfOverlapping(i, k, unconnected);
        }
    });
}

void OverlapWalk::listIfOverlapping(int i, int k, double connectivity) {
    const Vec3 d = xyz_[i] - xyz_[k];
    const double r = vecLength(d);
    if (r < samePlace) return;
    const Curve b = sphereOverlapTerm(rows_[i].R, rows_[k].R, probe_, r);
    if (!(b.value > 0)) return;
    const double g = rows_[i].p * connectivity / wholeArea(i);
    overlaps_.push_back({k, d, r, 1 - g * b.value, -g * b.slope, -g * b.curvature});
}

double OverlapWalk::wholeArea(int atom) const { return 4 * std::numbers::pi * square(rows_[atom].R + probe_); }

}  // namespace qlmin
