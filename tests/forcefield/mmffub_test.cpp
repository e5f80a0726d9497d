// MMFFUB: MMFF94 with plain Coulomb and Lennard-Jones pairs in place of the buffered ones.
#include <gtest/gtest.h>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "forcefield/hand_sum.h"

namespace qlmin::test {
namespace {

TEST(MmffUb, DiffersFromMmff94ByTheFormOfItsPairsAlone) {
    const Structure ethene = strained("ethene");
    TestMolecule buffered(ethene, "MMFF94 NOOPT NOSYMTRY");
    ASSERT_EQ(buffered.run(), QLMIN_SUCCESS);
    const VdwPair hydrogens = buffered.context().nonbonded.vdwOfAtoms(2, 5);
    const double rStar = hydrogens.vdwRStar, eps = hydrogens.vdwEps;

    const auto difference = [=](double r) {
        const double coulomb = 332.0716 * 0.15 * 0.15;  // MMFF94's charge of a vinylic hydrogen
        const double rho = r / rStar;
        const double buffered147 = eps * std::pow(1.07 / (rho + 0.07), 7) * (1.12 / (std::pow(rho, 7) + 0.12) - 2);
        return coulomb / r + sixTwelve(rStar, eps)(r) - 0.75 * coulomb / (r + 0.05) - buffered147;
    };
    EXPECT_NEAR(singlePoint(ethene, "MMFFUB") - buffered->finalEnergy,
                handSum(ethene, {.bondCC = nothing, .bondCH = nothing, .vicinalHH = difference}), 1e-6);
}

}  // namespace
}  // namespace qlmin::test
