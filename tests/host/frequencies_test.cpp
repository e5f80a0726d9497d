/*
 * Checks the second derivatives that a run leaves in the record, an array of 3N x 3N values for N
 * atoms. FREQ_APPROX and FREQ fill it in two ways, which are compared with each other and, through
 * the eigenvalues, with what a minimum must show. Further tests cover how long the array stays
 * valid, frozen atoms, the printed check and a set-up that fails. The helpers copy the array, so
 * the record stays unchanged.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "common/fixtures.h"

// A Fortran routine takes its arguments by address. The two sizes at the end are the lengths of
// the two character arguments, which Fortran compilers pass behind the others.
extern "C" void dsyev_(const char* job, const char* triangle, const int* n, double* matrix, const int* stride,
                       double* eigenvalues, double* work, const int* workSize, int* info, std::size_t, std::size_t);

namespace qlmin::test {
namespace {

using testing::DoubleNear;
using testing::HasSubstr;
using testing::Not;

// Takes the size from the current nAtoms, so it must only be called while the array belongs to
// that number of atoms. The long factor keeps the square from being computed in int.
std::vector<double> hessianOf(const TestMolecule& subject) {
    const std::ptrdiff_t size = 3L * subject->nAtoms;
    return {subject->hessian, subject->hessian + size * size};
}

std::vector<double> eigenvaluesOf(const TestMolecule& subject) {
    const int n = 3 * subject->nAtoms;
    const int workSize = 3 * n;
    std::vector<double> matrix = hessianOf(subject), values(n), work(workSize);
    int info = 0;
    // The routine overwrites its matrix, which is why it gets a copy. It needs at least 3n - 1
    // values of work space and returns the eigenvalues in ascending order.
    dsyev_("N", "U", &n, matrix.data(), &n, values.data(), work.data(), &workSize, &info, 1, 1);
    EXPECT_EQ(info, 0);
    return values;
}

TEST(Frequencies, AnalyticAndNumericalHessiansAgreeAndHaveSixZeroModesAtAMinimum) {
    for (const char* name : {"water", "benzene", "butanol", "caffeine"}) {
        SCOPED_TRACE(name);
        TestMolecule analytic(molecule(name), "OPT FREQ_APPROX");
        TestMolecule numerical(molecule(name), "OPT FREQ");
        ASSERT_EQ(analytic.run(), QLMIN_SUCCESS);
        ASSERT_EQ(numerical.run(), QLMIN_SUCCESS);
        EXPECT_STREQ(numerical->pointGroup, analytic->pointGroup);
        EXPECT_NEAR(numerical->finalEnergy, analytic->finalEnergy, 1e-9);
        EXPECT_THAT(hessianOf(numerical), testing::Pointwise(DoubleNear(1e-3), hessianOf(analytic)));

        const std::vector<double> values = eigenvaluesOf(analytic);
        // Three shifts and three rotations of a bent molecule cost no energy, so six eigenvalues
        // are zero. They come first because a minimum has no negative ones; the seventh must be
        // clearly positive.
        EXPECT_THAT(std::span(values).first(6), testing::Each(DoubleNear(0, 1e-3)));
        EXPECT_GT(values[6], 0.05);
    }
}

TEST(Frequencies, TheHessianOutlivesAnAddedAtomUntilTheNextSetUp) {
    Structure structure = molecule("water");
    structure.atoms.push_back({.atomicNumber = 11, .position = {8, 0, 0}, .formalCharge = 1});
    TestMolecule subject(structure, "MMFF94 OPT FREQ_APPROX");
    // The record is built for four atoms and then shortened, so there is room for the fourth
    // later.
    subject->nAtoms = 3;  // the sodium comes later
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const double* held = subject->hessian;
    // The copy is made while there are three atoms, 9 x 9 = 81 values. Once the fourth is added,
    // hessianOf would read 12 x 12 = 144, so the comparison below goes over this copy instead.
    const std::vector<double> water = hessianOf(subject);

    const std::array position{8.0, 0.0, 0.0};
    // Atoms are numbered from one here, so 4 is the sodium. Adding it may neither move nor change
    // the array that the host still holds.
    ASSERT_EQ(setMmAtom(subject.get(), 4, 11, "", 0, position.data(), 0), QLMIN_SUCCESS);
    EXPECT_EQ(subject->hessian, held);
    EXPECT_TRUE(std::equal(water.begin(), water.end(), held));

    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    EXPECT_THAT(hessianOf(subject), testing::Each(testing::Truly([](double value) { return std::isfinite(value); })));
    EXPECT_GT(subject->hessian[0], 100);
}

TEST(Frequencies, FrozenAtomsAreReleasedForTheDifferences) {
    TestMolecule ethanol(molecule("ethanol"), "OPT PARTIAL FREQ", {}, {0, 1});
    ASSERT_EQ(ethanol.run(), QLMIN_SUCCESS);
    // The first element belongs to x of atom 0, which is frozen. A large value shows that the atom
    // was still moved for the differences.
    EXPECT_GT(ethanol->hessian[0], 100);
}

TEST(Frequencies, TheCheckFindsNothingToWarnOfUnlessBlocksAreMissing) {
    CapturedOutput output;
    ASSERT_EQ(TestMolecule(molecule("ethanol"), "CHECK_HESS PRINTLEV=4").run(), QLMIN_SUCCESS);
    EXPECT_THAT(output.text(), testing::ContainsRegex("Error in Analytical Hessian : worst = +[0-9.]+e-6"));
    EXPECT_THAT(output.text(), HasSubstr("\n Hessian:\n 1 : "));
    EXPECT_THAT(output.take(), Not(testing::ContainsRegex("(GRADIENT|HESSIAN) WARNING")));

    // The solvent's second derivatives leave out the couplings between an atom's neighbours.
    ASSERT_EQ(TestMolecule(molecule("ethanol"), "CHECK_HESS SOLVENT=SASA_FG").run(), QLMIN_SUCCESS);
    EXPECT_THAT(output.text(), HasSubstr(" HESSIAN WARNING: "));
}

TEST(Frequencies, AFailedSecondSetUpEndsTheRunWithItsState) {
    TestMolecule water(molecule("water"), "MMFF94 PURE");
    ASSERT_EQ(water.run(), QLMIN_SUCCESS);
    // Drops the parameters loaded by the first run, so that the next set-up has to read the broken
    // file written below.
    freeFmercks();
    const ScratchJob job;
    job.write("MMFF94.cvp", "$BEGIN DEF\nbroken\n$END\n");
    ASSERT_EQ(setMmKeys(water.get(), "FREQ NOOPT OPTCYCLE=0"), QLMIN_SUCCESS);
    EXPECT_EQ(water.run(), QLMIN_SETUP_FAILED);
    // The flags must carry the reason as well as the failure, even though the run before this one
    // succeeded.
    EXPECT_EQ(water->resultFlags, QLMIN_RESULT_FAILED | QLMIN_SETUP_FAILED);
}

}  // namespace
}  // namespace qlmin::test
