/*
 * Runs short molecular dynamics and checks conserved energy, temperature, held distances, printed
 * steps and returned states. A Simulation owns the molecule and the velocity, gradient and mass
 * arrays, and hands the same arrays to every call, so the motion carries on from one call to the
 * next. SetUp_FF has to succeed first; each doDynamics1 after it advances one step. The averages
 * are built on that step: they advance, then sample energies from the record and the arrays.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

constexpr double gasConstant = 0.0019872;  ///< kcal/mol/K
constexpr double roomTemperature = 300;

/// A molecule with the arrays that a host keeps for its dynamics.
struct Simulation {
    explicit Simulation(const Structure& structure, const std::string& keywords,
                        const std::vector<Constraint>& constraints = {}, const std::vector<int>& frozen = {})
        : subject(structure, "DO_DYNAMICS " + keywords, constraints, frozen) {
        // A constructor cannot use ASSERT, so a failed check is recorded here and the test goes
        // on.
        EXPECT_EQ(checkMmSanity(subject.get()), QLMIN_SUCCESS);
    }

    // Both routines have the same signature, so one wrapper serves the set-up and the steps.
    int call(decltype(&SetUp_FF) routine) {
        return routine(subject.get(), asDoubles(velocities).data(), asDoubles(gradient).data(), masses.data(),
                       inverseMasses.data(), roomTemperature, 0, 0, 0);
    }

    double kineticEnergy() const {
        double sum = 0;
        for (std::size_t i = 0; i < masses.size(); ++i) sum += masses[i] * squaredLength(velocities[i]);
        // With masses in atomic units and velocities in Å/ps, 418.4 units of mass times velocity
        // squared make one kcal/mol, the unit of the gas constant above.
        return sum / 2 / 418.4;
    }

    /// Advances, and returns the mean of a quantity over the steps.
    template <class Quantity>
    double average(int nSteps, Quantity&& quantity) {
        // The quantity is sampled after each step, so the starting state is not part of the mean.
        // nSteps must be above zero because it divides the sum.
        double sum = 0;
        for (int step = 0; step < nSteps; ++step) {
            EXPECT_EQ(call(doDynamics1), QLMIN_SUCCESS);
            sum += quantity();
        }
        return sum / nSteps;
    }
    double meanEnergy(int nSteps) {
        return average(nSteps, [&] { return subject->progressEnergy + kineticEnergy(); });
    }

    TestMolecule subject;
    // These sizes come from subject, which therefore has to be declared, and so built, before the
    // arrays.
    std::vector<Vec3> velocities = std::vector<Vec3>(subject->nAtoms), gradient = velocities;
    std::vector<double> masses = std::vector<double>(subject->nAtoms), inverseMasses = masses;
};

TEST(Dynamics, ConserveEnergyWithoutAThermostat) {
    // A start-up optimisation and frozen atoms both leave a context whose variables are not the atoms in order.
    for (const char* keywords : {"", "OPT", "PARTIAL"}) {
        SCOPED_TRACE(keywords);
        Simulation run(molecule("butanol"), std::string("DYN_STEP=0.0005 ") + keywords, {}, {1, 2});
        ASSERT_EQ(run.call(SetUp_FF), QLMIN_SUCCESS);
        // The reference is the potential energy at the start plus the kinetic energy that SetUp_FF
        // gave the atoms.
        const double start = run.subject->dynEnergy0 + run.kineticEnergy();
        const Vec3 secondAtom = run.subject.coordinates()[1];
        // 3800 steps and the 200 averaged below make 4000, and 4000 x 0.0005 is the time of 2.0
        // checked further down. The mean over 200 steps smooths the fluctuation of single steps.
        run.meanEnergy(3800);
        const double drift = run.meanEnergy(200) - start;
        RecordProperty(std::string("drift") + keywords, std::to_string(drift));
        EXPECT_LT(std::abs(drift), 0.2);
        EXPECT_NEAR(run.subject->dynTime, 2.0, 1e-9);
        // Atoms 1 and 2 are listed as frozen in all three runs, but the list takes effect only
        // with PARTIAL. Index 1 is one of them, so it must stay exactly in place there and move in
        // the other runs.
        EXPECT_EQ(run.subject.coordinates()[1] == secondAtom, keywords == std::string("PARTIAL"));
    }
}

TEST(Dynamics, StartAndStayAtTheAskedTemperatureByEquipartition) {
    Simulation run(molecule("paracetamol"), "OPT BERENDSEN DYN_STEP=0.0005");
    ASSERT_EQ(run.call(SetUp_FF), QLMIN_SUCCESS);
    EXPECT_NEAR(std::reduce(run.masses.begin(), run.masses.end()), 151.16, 0.01);
    // Each degree of freedom holds half of RT, and six are left out for the motion and rotation of
    // the whole molecule. For 20 atoms that is 0.5 x 0.0019872 x 300 x 54, about 16.1 kcal/mol.
    const double share = 0.5 * gasConstant * roomTemperature * (3 * run.subject->nAtoms - 6);
    EXPECT_NEAR(run.kineticEnergy(), share, 0.001 * share);
    // These 500 steps let the motion settle and are not counted in the mean.
    run.meanEnergy(500);
    EXPECT_NEAR(run.average(2000, [&] { return run.kineticEnergy(); }), share, 0.02 * share);
}

TEST(Dynamics, ShakeHoldsItsDistancesAndReadsOnlyThoseThatExist) {
    for (const char* keywords : {"", "OPT"}) {
        const std::vector<Constraint> held{{{4, 14}, 0.97}, {{0, 5}, 1.09}, {{0, 1}, 1.52}};
        Simulation run(molecule("butanol"), keywords, held);
        // Asks for far more pairs than the three that are given, so the set-up must not read
        // beyond the list.
        run.subject->nShake = 50;
        ASSERT_EQ(run.call(SetUp_FF), QLMIN_SUCCESS);
        run.meanEnergy(300);
        const std::span<const Vec3> xyz = run.subject.coordinates();
        for (const Constraint& pair : held) {
            EXPECT_NEAR(pointDistance(xyz[pair.atoms[0]], xyz[pair.atoms[1]]), pair.goal, 1e-8) << keywords;
        }
    }
}

TEST(DynamicsDeathTest, AShakeFailureEndsTheProcess) {
    // Two sides of 1.0 cannot span a third of 3.0, so no geometry satisfies all three distances.
    Simulation run(molecule("water"), "", {{{0, 1}, 1.0}, {{0, 2}, 1.0}, {{1, 2}, 3.0}});
    run.subject->nShake = 3;
    ASSERT_EQ(run.call(SetUp_FF), QLMIN_SUCCESS);
    // The step runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(run.call(doDynamics1), testing::ExitedWithCode(1), "");
}

TEST(Dynamics, ReportEveryFewSteps) {
    CapturedOutput output;
    Simulation run(molecule("water"), "PRINTLEV=1 PRINT=5");
    ASSERT_EQ(run.call(SetUp_FF), QLMIN_SUCCESS);
    EXPECT_THAT(output.take(), testing::ContainsRegex(" Step:    0      0.00000 .* 300.000 "));
    EXPECT_EQ(run.subject->nConstraints, 0);
    // Twelve steps at a report every five print steps 5 and 10 and nothing else; the regular
    // expression has to match the whole output.
    run.meanEnergy(12);
    EXPECT_THAT(output.take(), testing::MatchesRegex(" Step:    5      0.00500 [^\n]*\n Step:   10 [^\n]*\n"));
}

TEST(Dynamics, ADummyAtomStaysFinite) {
    Structure input = molecule("water");
    input.atoms.push_back({0, {3, 0, 0}});
    Simulation run(input, "");
    ASSERT_EQ(run.call(SetUp_FF), QLMIN_SUCCESS);
    // The kinetic energy sums over all atoms, so one infinite or undefined velocity in any step
    // would spoil the mean.
    EXPECT_TRUE(std::isfinite(run.meanEnergy(20)));
}

TEST(Dynamics, FailuresReturnTheirState) {
    // The first file has no entry for oxygen, which water needs. The second gives an atomic number
    // that the reader rejects.
    const std::pair<const char*, const char*> massFiles[] = {
        {"# masses\n0 1 H 1.008\n1 2 2.014\n", "No mass for element O"},
        {"0 104 Xx 300.0\n", "Bad atomic number 104 in mass file\n"},
    };
    for (const auto& [contents, message] : massFiles) {
        const ScratchJob job;
        const CapturedOutput output;
        job.write("MASS.cvp", contents);
        Simulation run(molecule("water"), "");
        EXPECT_EQ(run.call(SetUp_FF), QLMIN_SETUP_FAILED);
        EXPECT_THAT(output.text(), HasSubstr(message));
        // After a failed set-up a step must be refused and not run on incomplete data.
        EXPECT_EQ(run.call(doDynamics1), QLMIN_BAD_INPUT);
    }
    std::mt19937 random(7);
    // Two cycles are too few for the distorted start, and SetUp_FF has to pass on the state of its
    // optimisation.
    EXPECT_EQ(Simulation(jiggled(molecule("butanol"), 0.2, random), "OPT OPTCYCLE=2").call(SetUp_FF),
              QLMIN_NOT_CONVERGED);

    Simulation tooFast(molecule("water"), "DYN_STEP=1");
    int state = tooFast.call(SetUp_FF);
    // The loop ends at the first failure. A step 2000 times that of the runs above must be
    // reported within 100 steps.
    for (int step = 0; step < 100 && state == QLMIN_SUCCESS; ++step) state = tooFast.call(doDynamics1);
    EXPECT_EQ(state, QLMIN_BAD_INPUT);
}

}  // namespace
}  // namespace qlmin::test
