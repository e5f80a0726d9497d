/*
 * Checks that far-away charges handled through multipole expansions give the same electrostatics
 * as summing pairs directly. The bare expansion routines are compared with Coulomb's law first;
 * after that whole molecules are run with FARMPM and set against exact pair energies or a second
 * run without it. The pair-counting test depends on the cells and pair lists left in the context
 * by its last reclassifying call. The accuracy tests share one helper that measures the gradient
 * error relative to the non-bonded gradient alone.
 */
#include <gtest/gtest.h>

#include "direct_sum.h"
#include "energy/solid_harmonics.h"
#include "forcefield/parameter_text.h"

namespace qlmin::test {
namespace {

TEST(Multipoles, ShiftedAndTranslatedExpansionsGiveCoulombsLaw) {
    const Points sources = shaken(Points(6), 1);
    // The charges alternate but do not cancel: three of 0.7 and three of -0.4 leave a total of
    // 0.9, so the leading term of the expansion is tested too.
    const auto chargeOf = [](std::size_t k) { return k % 2 == 0 ? 0.7 : -0.4; };
    const Vec3 first{0.3, -0.2, 0.1}, second{-0.2, 0.1, 0.4};
    Expansion atFirst{}, atSecond{};
    for (std::size_t k = 0; k < sources.size(); ++k) addCharge(atFirst, chargeOf(k), sources[k] - first);
    shiftMultipole(atFirst, atSecond, second - first);

    // The second centre lies straight down the z axis from the expansion, where the azimuth of the
    // translation is undefined. The first is a general direction at a similar distance, about 33
    // against 32.
    for (const Vec3 centre : {Vec3{24, -18, 14}, second + Vec3{0, 0, -32}}) {
        Expansion local{};
        multipoleToLocal(std::array{Translation{&atSecond, centre - second}}, local);
        // Zero, almost zero and on the z axis are the offsets where spherical angles break down;
        // the last one is an ordinary point.
        for (const Vec3 d : {Vec3{}, Vec3{1e-9, 0, 0}, Vec3{0, 0, 1}, Vec3{0.5, -0.8, 0.3}}) {
            Potential exact;
            for (std::size_t k = 0; k < sources.size(); ++k) {
                const Vec3 v = centre + d - sources[k];
                exact.value += chargeOf(k) / vecLength(v);
                exact.gradient -= chargeOf(k) / std::pow(vecLength(v), 3) * v;
            }
            const Potential expanded = evalLocalExpansion(local, d);
            EXPECT_NEAR(expanded.value, exact.value, 1e-10);
            EXPECT_LT(pointDistance(expanded.gradient, exact.gradient), 1e-10);
        }
    }
}

/// Charges the atoms two at a time. An expansion of one charge is exact, so a pair that is lost or met twice shows.
int miscountedPairs(FFContext& ctx, const Points& xyz) {
    // Zeroes everything but the radius, so that van der Waals terms add nothing to the energy read
    // below. The context is of no use for real energies afterwards.
    for (VdwPair& pair : ctx.nonbonded.vdwPairs) pair = {pair.vdwRStar, 0, {}};
    const auto& cells = ctx.octTree.grid.cellOfAtom;
    int miscounted = 0;
    for (int i = 0; i < ctx.nAtoms; ++i) {
        for (int j = i + 1; j < ctx.nAtoms; ++j) {
            std::ranges::fill(ctx.nonbonded.charges, 0);
            ctx.nonbonded.charges[i] = ctx.nonbonded.charges[j] = 1;
            // Without Reclassify the cells and lists stay as the caller left them, and cells, a
            // reference to them, still describes what is being summed.
            calcCartesian(ctx, xyz, Request::Energy);

            const double r = pointDistance(xyz[i], xyz[j]);
            const bool oneFour = hasPair(ctx.pairs.pairs14, i, j);
            // 1-4 pairs and pairs in adjacent cells are expected to follow the force field's own
            // Coulomb law, the rest the bare 1/r law of the expansions.
            double exact = oneFour || cellsAdjacent(cells[i], cells[j]) ? referenceCoulomb(ctx, i, j, r) : 332.0716 / r;
            // Excluded pairs must give nothing, wherever their cells lie. The oneFour test keeps a
            // 1-4 pair from being zeroed if it is listed as excluded as well.
            if (!oneFour && hasPair(ctx.pairs.excludedPairs, i, j)) exact = 0;
            // Written as a negated comparison so that a NaN energy counts as a miscount; a plain
            // >= would let it through.
            if (!(std::abs(nonbondedEnergy(ctx) - exact) < 1e-9)) ++miscounted;
        }
    }
    return miscounted;
}

TEST(Multipoles, EveryPairIsCountedOnceAtAnyStepAndAlpha) {
    for (const char* keywords : {"", "GRID_STEP=3", "GRID_STEP=0.001 GRID_ALPHA=0.01", "GRID_STEP=7 GRID_ALPHA=-3",
                                 "GRID_STEP=4 GRID_ALPHA=2", "GRID_ALPHA=100", "GRID_STEP=1000"}) {
        for (const Structure& structure : {waters(8, 10), molecule("hexadecanol")}) {
            SCOPED_TRACE(keywords);
            TestMolecule subject(structure, std::string("MMFF94 NOSYMTRY FARMPM ") + keywords);
            ASSERT_EQ(subject.run(), 0);

            // Atoms change cells, some leave the grid, and one has its bonds stretched across the whole system.
            Points xyz = shaken(pointsOf(subject), 1.5);
            // The offset puts atom 1 about 0.87 Å from the other atom, so the two do not coincide
            // and 1/r stays finite.
            xyz[1] = xyz[structure.atoms.size() / 3] + Vec3{0.5, 0.5, 0.5};
            // Has to come before miscountedPairs, which only asks for energies and so works on the
            // cells and lists made here.
            calcCartesian(subject.context(), xyz, Request::Hessian | Request::Reclassify);
            EXPECT_EQ(miscountedPairs(subject.context(), xyz), 0);
        }
    }
}

/// The RMS error of the gradient over the RMS gradient. Valence terms are left out: they would flatter the ratio.
double relativeGradientError(const TestMolecule& subject) {
    TestMolecule direct(subject.structure(), "MMFF94 NOSYMTRY");
    EXPECT_EQ(direct.run(), 0);
    calcCartesian(direct.context(), direct.coordinates(), Request::Gradient);
    calcCartesian(subject.context(), subject.coordinates(), Request::Gradient);
    // If no expansion was translated, the comparison would hold direct sums against direct sums
    // and pass without testing anything.
    EXPECT_GT(subject.context().pairs.nM2L, 0);

    const FFContext& ctx = direct.context();
    Points nonbonded(ctx.nAtoms);
    for (const int buffer : {Buffer::Touch, Buffer::Near, Buffer::Mid, Buffer::Far}) {
        for (int atom = 0; atom < ctx.nAtoms; ++atom) nonbonded[atom] += ctx.energy.gradientBuffers[buffer][atom];
    }
    // The valence forces cancel in the numerator, as both gradients are taken at the same
    // coordinates. The denominator is the distance from an all-zero gradient, which is the plain
    // RMS of the non-bonded part.
    return rmsDifference(gradientOf(subject.context()), gradientOf(ctx)) / rmsDifference(nonbonded, Points(ctx.nAtoms));
}

void expectAccurateBeforeAndAfterOptimising(const Structure& structure) {
    TestMolecule before(structure, "MMFF94 NOSYMTRY FARMPM");
    ASSERT_EQ(before.run(), 0);
    const double errorBefore = relativeGradientError(before);
    EXPECT_LT(errorBefore, 0.02);

    TestMolecule after(structure, "MMFF94 NOSYMTRY FARMPM OPT SIMPLE_MIN OPTCYCLE=5");
    // Five cycles need not reach convergence, so running out of them is accepted as well as
    // success. The energy check below still demands progress.
    EXPECT_LE(after.run(), QLMIN_NOT_CONVERGED);
    EXPECT_LT(after->finalEnergy, before->finalEnergy);
    const double errorAfter = relativeGradientError(after);
    EXPECT_LT(errorAfter, 0.02);
    // Puts the measured errors in the test report, where a drift shows up before the limit of 0.02
    // is crossed.
    testing::Test::RecordProperty("before", std::to_string(errorBefore));
    testing::Test::RecordProperty("after", std::to_string(errorAfter));
}

TEST(Multipoles, GradientOfAThousandWatersIsWithinTwoPercent) { expectAccurateBeforeAndAfterOptimising(waters(1000)); }

/// At a minimum the non-bonded forces are balanced by the valence forces, not small, so the ratio stays meaningful.
TEST(Multipoles, GradientAfterAConvergedOptimisationIsWithinTwoPercent) {
    TestMolecule relaxed(waters(216), "MMFF94 NOSYMTRY FARMPM OPT");
    ASSERT_EQ(relaxed.run(), QLMIN_SUCCESS);
    const double error = relativeGradientError(relaxed);
    EXPECT_LT(error, 0.02);
    testing::Test::RecordProperty("converged", std::to_string(error));
}

TEST(Multipoles, GradientOfAProteinIsWithinTwoPercent) {
    SKIP_WITHOUT_VALIDATION_DATA();
    expectAccurateBeforeAndAfterOptimising(validationMolecules("dhfr.sdf").front());
}

TEST(Multipoles, EachForceFieldKeepsItsOwnPairTerms) {
    const CharmmJob job;
    // The molecule fits in the cells around each atom, so only the listed pairs count, as without multipoles.
    for (const char* field : {"MMFF94", "MMFFUB", "CHARMM PURE"}) {
        SCOPED_TRACE(field);
        const Structure structure = molecule("butanol");
        TestMolecule subject(structure, std::string(field) + " NOOPT NOSYMTRY FARMPM");
        ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
        // Confirms that no expansion took part, which is what allows the tight energy tolerance on
        // the next line.
        EXPECT_EQ(subject.context().pairs.nM2L, 0);
        EXPECT_NEAR(subject->finalEnergy, singlePoint(structure, field), 1e-9);
    }
}

TEST(Multipoles, SkippingTheTorsionsDoesNotPileUpOneFourForces) {
    TestMolecule subject(molecule("butanol"), "MMFF94 NOSYMTRY FARMPM");
    ASSERT_EQ(subject.run(), 0);
    const Points expected = gradientOf(subject.context());
    // The full gradient is expected back although the torsions are skipped, so their forces must
    // carry over from the previous evaluation, with the 1-4 forces neither lost nor added a second
    // time. This only holds because the coordinates have not changed.
    calcCartesian(subject.context(), subject.coordinates(), Request::Gradient | Request::SkipTorsions);
    EXPECT_LT(rmsDifference(gradientOf(subject.context()), expected), 1e-12);
}

}  // namespace
}  // namespace qlmin::test
