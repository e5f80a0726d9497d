#include "energy/point_group.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "support/elements.h"
#include "symmetry/qlsym.h"

namespace qlmin {
namespace {

/// Every atom must be the image of exactly one unique atom.
bool orbitsCoverMolecule(const FFContext& ctx, const PointGroup& group) {
    const auto isAtom = [&](int atom) { return atom >= 0 && atom < ctx.nAtoms; };
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        for (int k = 0; k < group.order(); ++k) {
            if (!isAtom(group.image(atom, k))) return false;
        }
    }
    CountedVector<int32_t> orbitOf(ctx.nAtoms, 0);
    for (const int32_t id : uniqueAtomIds(ctx)) {
        if (!isAtom(id - 1) || orbitOf[id - 1] != 0) return false;
        for (int k = 0; k < group.order(); ++k) orbitOf[group.image(id - 1, k)] = id;
    }
    return std::ranges::count(orbitOf, 0) == 0;
}

/// Moves the hydrogens behind the other atoms, the first place apart, and returns where they begin.
std::size_t putHydrogensLast(const FFContext& ctx, std::span<int32_t> ids) {
    const auto isHydrogen = [&](int32_t id) { return ctx.atomicNumbers[id - 1] == Element::H; };
    std::size_t firstHydrogen = ids.size();
    for (auto place = ids.end() - 1; place != ids.begin(); --place) {
        if (!isHydrogen(*place)) continue;
        std::rotate(place, place + 1, ids.end());
        --firstHydrogen;
    }
    return firstHydrogen;
}

/// Replaces the atom by its image with the most bonds to chosen atoms; false when none has any.
bool attachToChosen(int32_t& id, const FFContext& ctx, const PointGroup& group, std::span<const uint8_t> chosen) {
    const auto bondsToChosen = [&](int atom) {
        int count = 0;
        for (const Neighbour neighbour : ctx.bondTable.neighbours(atom)) count += chosen[neighbour.atom];
        return count;
    };
    const int candidate = id - 1;
    int most = bondsToChosen(candidate);
    for (int k = 0; k < group.order(); ++k) {
        const int image = group.image(candidate, k);
        if (const int count = bondsToChosen(image); count > most) {
            most = count;
            id = image + 1;
        }
    }
    return most > 0;
}

}  // namespace

std::optional<PointGroup> PointGroup::of(const FFContext& ctx) {
    const MmMolecule& molecule = *ctx.molecule;
    const std::string_view name(molecule.pointGroup, 3);
    if ((ctx.keyFlags & KeyFlag::NoSymmetry) || name.starts_with("C1") || molecule.symGroupOrder <= 1) return {};
    if (std::string_view("CDSTOIK").find(name[0]) == std::string_view::npos) {
        mmPrintf("Unsupported Space Group '%.3s'\n", molecule.pointGroup);
    }

    const PointGroup group(molecule);
    const bool whole = molecule.symOps != nullptr && molecule.symImages != nullptr && molecule.uniqueAtoms != nullptr &&
                       group.order() <= maxSymOps && molecule.uniqueAtomCount >= 1 &&
                       molecule.uniqueAtomCount <= ctx.nAtoms && orbitsCoverMolecule(ctx, group);
    return whole ? std::optional(group) : std::nullopt;
}

Mat3 PointGroup::operation(int k) const { return asMatrix(molecule_->symOps + std::ptrdiff_t{9} * k); }

int PointGroup::image(int atom, int k) const { return molecule_->symImages[std::ptrdiff_t{maxSymOps} * atom + k] - 1; }

// The mean of the operations that leave the atom in place.
Mat3 PointGroup::siteProjector(int atom) const {
    Mat3 sum = scaledIdentity(1);
    int siteOrder = 1;
    for (int k = 1; k < order(); ++k) {
        if (image(atom, k) != atom) continue;
        sum += operation(k);
        ++siteOrder;
    }
    Mat3 projector = (1.0 / siteOrder) * sum;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            double& element = projector[row][column];
            if (std::abs(element - std::round(element)) < 1e-9) element = std::round(element);
        }
    }
    return projector;
}

// The mean character of the translations, tr R, and the rotations, det R · tr R.
int PointGroup::rigidMotions() const {
    // The operations of a subgroup stand in for D∞h, and the rotation that they keep moves no atom.
    if (std::string_view(molecule_->pointGroup, 3) == "DiH") return 0;
    double sum = 0;
    for (int k = 0; k < order(); ++k) {
        const Mat3 r = operation(k);
        sum += trace(r) * (1 + vecDot(r.x, vecCross(r.y, r.z)));
    }
    return static_cast<int>(std::lround(sum / order()));
}

void chooseUniqueAtoms(FFContext& ctx, const PointGroup& group) {
    const std::span<int32_t> ids = uniqueAtomIds(ctx);
    const std::size_t firstHydrogen = putHydrogensLast(ctx, ids);
    CountedVector<uint8_t> chosen(ctx.nAtoms, 0);
    for (std::size_t place = 0; place < ids.size(); ++place) {
        std::size_t untried = place + 1;
        while (!attachToChosen(ids[place], ctx, group, chosen) && untried < firstHydrogen) {
            std::swap(ids[place], ids[untried++]);
        }
        chosen[ids[place] - 1] = 1;
    }
}

}  // namespace qlmin
