// The energy of ethane or ethene, written out term by term from parameters that a test takes from the literature.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "common/fixtures.h"
#include "support/hints.h"

namespace qlmin::test {

using Term = std::function<double(double)>;

inline Term spring(double k, double rest) {
    return [=](double x) { return 0.5 * k * square(x - rest); };
}

/// ½·V·(1 + s·cos nφ), with s the sign of n.
inline Term barrier(double V, int n) {
    return [=](double phi) { return 0.5 * V * (1 + (n < 0 ? -1 : 1) * std::cos(n * phi)); };
}

inline Term sixTwelve(double rStar, double eps) {
    return [=](double r) { return eps * (std::pow(rStar / r, 12) - 2 * std::pow(rStar / r, 6)); };
}

inline double nothing(double /*x*/) { return 0; }

/// Lengths in Å, angles in degrees, dihedrals in radians.
struct TwoCarbonModel {
    Term bondCC, bondCH;
    Term angleCCH = nothing, angleHCH = nothing;
    Term heightOfCarbon = nothing;
    Term dihedral = nothing;
    Term vicinalHH;
    Term geminalHH = nothing, distantCH = nothing;
};

inline double handSum(const Structure& structure, const TwoCarbonModel& model) {
    const auto at = [&](int atom) {
        const auto& p = structure.atoms[atom].position;
        return Vec3{p[0], p[1], p[2]};
    };
    const auto degrees = [](Vec3 a, Vec3 b) {
        return std::acos(vecDot(a, b) / vecLength(a) / vecLength(b)) * 180 / std::numbers::pi;
    };
    std::array<std::vector<Vec3>, 2> hydrogens;  // the carbons are atoms 0 and 1
    for (const app::Bond& bond : structure.bonds) {
        const int outer = std::max(bond.from, bond.to);
        if (outer > 1) hydrogens[std::min(bond.from, bond.to)].push_back(at(outer));
    }

    double sum = model.bondCC(pointDistance(at(0), at(1)));
    for (const int side : {0, 1}) {
        const Vec3 carbon = at(side), other = at(1 - side);
        const std::vector<Vec3>& own = hydrogens[side];
        for (std::size_t h = 0; h < own.size(); ++h) {
            sum += model.bondCH(pointDistance(own[h], carbon)) + model.distantCH(pointDistance(own[h], other)) +
                   model.angleCCH(degrees(own[h] - carbon, other - carbon));
            for (std::size_t g = 0; g < h; ++g) {
                sum += model.angleHCH(degrees(own[h] - carbon, own[g] - carbon)) +
                       model.geminalHH(pointDistance(own[h], own[g]));
            }
        }
        const Vec3 normal = vecCross(own[0] - other, own[1] - other);
        sum += model.heightOfCarbon(vecDot(carbon - other, normal) / vecLength(normal));
    }
    for (const Vec3 near : hydrogens[0]) {
        for (const Vec3 far : hydrogens[1]) {
            sum += model.dihedral(dihedralAngle(near, at(0), at(1), far)) + model.vicinalHH(pointDistance(near, far));
        }
    }
    return sum;
}

/// Bent out of shape, so that every term counts.
inline Structure strained(const std::string& name) {
    std::mt19937 random(8);
    return jiggled(molecule(name), 0.12, random);
}

/// A single point for a host that gives no typing hints.
inline double unhintedSinglePoint(const Structure& structure, const std::string& keywords) {
    TestMolecule subject(structure, keywords + " NOOPT NOSYMTRY");
    std::fill_n(subject->atomHints, subject->nAtoms, noHint);
    EXPECT_EQ(subject.run(), QLMIN_SUCCESS);
    return subject->finalEnergy;
}

}  // namespace qlmin::test
