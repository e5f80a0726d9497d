// A molecule that is set up and evaluated as the minimizer sees it.
#pragma once

#include <gtest/gtest.h>

#include "common/fixtures.h"
#include "energy/calc_eg.h"
#include "energy/crd_map.h"

namespace qlmin::test {

struct VariablePoint {
    /// The keywords must ask for a single point; `box` is every side of a periodic one, in Å.
    VariablePoint(const Structure& structure, const std::string& keywords, const std::vector<int>& frozenAtoms = {},
                  double box = 0)
        : record(structure, keywords, {}, frozenAtoms), x(structure.atoms.size()), g(x) {
        std::ranges::fill(record->boxSize, box);
        EXPECT_EQ(record.run(), 0);
        // A single point has no use for terminal atoms, but an optimisation has.
        ctx().keyFlags &= ~KeyFlag::NoTermZmat;
        int degreesOfFreedom = 0;
        EXPECT_EQ(buildCrdMap(ctx(), record.coordinates(), degreesOfFreedom), State::Success);
        gatherVariables(ctx().variables, record.coordinates(), x);
        energy = evaluate(x, g, Request::Hessian);
    }

    FFContext& ctx() const { return record.context(); }

    double evaluate(std::span<const Vec3> at, std::span<Vec3> gradient, uint32_t request = Request::Gradient) const {
        calcEG(ctx(), at, gradient, request);
        return totalEnergy(ctx());
    }

    /// A move of the variables that keeps the symmetry; no component is much above `size`.
    std::vector<Vec3> randomDirection(std::mt19937& random, double size = 1) const {
        std::vector<Vec3> direction(ctx().variables.nVariableAtoms);
        for (double& value : asDoubles(direction)) value = std::uniform_real_distribution(-size, size)(random);
        zeroFixedDof(ctx().variables, direction);
        return direction;
    }

    TestMolecule record;
    std::vector<Vec3> x, g;
    double energy = 0;
};

}  // namespace qlmin::test
