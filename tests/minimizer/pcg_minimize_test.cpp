// Whole optimisations: that they converge, how they end, and what they print.
#include "minimizer/pcg_minimize.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <limits>

#include "common/variable_point.h"
#include "minimizer/convergence.h"
#include "minimizer/step_stats.h"
#include "support/molecule_view.h"

namespace qlmin::test {
namespace {

using testing::ContainsRegex;

#ifdef __SANITIZE_ADDRESS__
constexpr bool slowBuild = true;
#else
constexpr bool slowBuild = false;
#endif

/// From a fresh single point without symmetry, so nothing of the run is taken on trust.
double largestForce(const TestMolecule& record) {
    return gradientStats(VariablePoint(record.structure(), "MMFF94 NOSYMTRY").g).maxAtom;
}

struct Survey {
    double convergedShare;
    int medianIterations;
};

Survey optimiseAll(const std::string& fileName, double forceLimit = 0.01, const std::string& keywords = "") {
    const std::vector<Structure> structures = validationMolecules(fileName);
    std::vector<int> iterations;
    int converged = 0;
    const std::size_t stride = slowBuild ? 1 + structures.size() / 100 : 1;
    for (std::size_t i = 0; i < structures.size(); i += stride) {
        TestMolecule record(structures[i], "MMFF94 OPT " + keywords);
        if (record.run() == 0) {
            ++converged;
            EXPECT_LT(largestForce(record), forceLimit) << structures[i].name;
        }
        iterations.push_back(record->cyclesUsed);
    }
    std::ranges::sort(iterations);
    return {converged / static_cast<double>(iterations.size()), iterations[iterations.size() / 2]};
}

TEST(Minimizer, ConvergesDrugLikeMoleculesInAFewDozenIterations) {
    SKIP_WITHOUT_VALIDATION_DATA();
    const Survey survey = optimiseAll("druglike.sdf");
    EXPECT_GE(survey.convergedShare, 0.99);
    EXPECT_LE(survey.medianIterations, 40);
}

TEST(Minimizer, ConvergesTheValidationSuite) {
    SKIP_WITHOUT_VALIDATION_DATA();
    EXPECT_GE(optimiseAll("mmff94_dative.sdf").convergedShare, 0.99);
}

TEST(Minimizer, ConvergesAProtein) {
    SKIP_WITHOUT_VALIDATION_DATA();
    if (slowBuild) GTEST_SKIP() << "too slow under the sanitizers";
    // The energy and the geometry come to rest, which ends the run, before the softest modes have.
    EXPECT_EQ(optimiseAll("villin.sdf", 0.1).convergedShare, 1);
}

TEST(Minimizer, ConvergesLargerMoleculesWithinTheCyclesThatAHostGetsAtCreation) {
    SKIP_WITHOUT_VALIDATION_DATA();
    if (slowBuild) GTEST_SKIP() << "too slow under the sanitizers";
    // Above 75 atoms the run goes through the coarse stages, whose preconditioners leave out the 1-4 and near pairs.
    // The kinase's last stages crawl unless they take the far pairs exactly.
    const struct {
        const char* fileName;
        int medianIterations;
    } sets[] = {{"large.sdf", 60}, {"peptides.sdf", 120}, {"kinase.sdf", 250}};
    for (const auto& [fileName, medianIterations] : sets) {
        SCOPED_TRACE(fileName);
        const Survey survey = optimiseAll(fileName, 0.01, "OPTCYCLE=250");
        EXPECT_EQ(survey.convergedShare, 1);
        EXPECT_LE(survey.medianIterations, medianIterations);
    }
}

TEST(Minimizer, ReachesTheSameMinimumWithAndWithoutSymmetry) {
    for (const char* name : {"water", "ammonia", "methane", "ethene", "ethane", "allene", "acetonitrile", "benzene",
                             "carbon_dioxide", "cubane", "adamantane", "fullerene"}) {
        SCOPED_TRACE(name);
        Structure swollen = molecule(name);
        for (app::Atom& atom : swollen.atoms) {
            for (double& coordinate : atom.position) coordinate *= 1.15;
        }
        TestMolecule symmetric(swollen, "MMFF94 OPT");
        TestMolecule plain(swollen, "MMFF94 OPT NOSYMTRY");
        ASSERT_EQ(symmetric.run(), 0);
        ASSERT_EQ(plain.run(), 0);
        EXPECT_TRUE(symmetric.context().variables.symmetryUsed);
        EXPECT_NEAR(symmetric->finalEnergy, plain->finalEnergy, 1e-7);
        EXPECT_LE(symmetric->cyclesUsed, 12);
        EXPECT_LT(largestForce(symmetric), 1e-3);
    }
}

/// The waters of the fixture sit on a cubic lattice; the box repeats it.
double boxOf(int nWaters, double spacing = 3.1) { return std::ceil(std::cbrt(nWaters) - 1e-9) * spacing; }

/// A host that gives its keywords to createMmMolecule, and so keeps the cycle limit that it gets there.
app::Record createdWith(const Structure& structure, const std::string& keywords) {
    app::Record record;
    const auto nAtoms = static_cast<int32_t>(structure.atoms.size());
    record.molecule.reset(createMmMolecule(nAtoms, 0, keywords.c_str(), &record.state));
    if (record.state == QLMIN_SUCCESS) record.state = app::setStructure(record.molecule.get(), structure);
    return record;
}

struct BoxEnding {
    int state;
    double largestForce;  ///< on an atom that was free to move
};

/// Optimises the molecule in a cubic box, then measures the forces afresh, from a single point in the same box.
BoxEnding optimiseInBox(MmMolecule& subject, const Structure& input, double box, const std::vector<int>& frozen,
                        const std::string& keywords) {
    std::ranges::fill(subject.boxSize, box);
    for (const int atom : frozen) subject.movable[atom] = Movable::Frozen;
    int state = checkMmSanity(&subject);
    if (state == QLMIN_SUCCESS) {
        state =
            startMmMinimize(&subject, QLMIN_RUN_PLAIN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    Structure relaxed = input;
    app::takeCoordinates(relaxed, subject);
    TestMolecule fresh(relaxed, keywords + " NOOPT NOSYMTRY");
    std::ranges::fill(fresh->boxSize, box);
    EXPECT_EQ(fresh.run(), QLMIN_SUCCESS);
    FFContext& ctx = fresh.context();
    calcCartesian(ctx, fresh.coordinates(), Request::Gradient);
    double largest = 0;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        if (std::ranges::find(frozen, atom) == frozen.end())
            largest = std::max(largest, vecLength(ctx.energy.totalGradient(atom)));
    }
    return {state, largest};
}

TEST(Minimizer, ConvergesAPeriodicBoxOfWatersWithAndWithoutAFrozenAtom) {
    // A turn moves the waters against the images of the others, so unlike a translation it costs energy in a box.
    // The ranges stay below half the box, where each pair has one nearest image.
    const std::string keywords = "MMFF94 OPT BOXPBC VDW=5 VDW2=6 FARELECT=5 FARELECT2=6";
    for (const int nWaters : slowBuild ? std::vector{64} : std::vector{64, 216}) {
        const Structure box = waters(nWaters);
        for (const std::vector<int>& frozen : {std::vector<int>{}, {0}}) {
            const std::string asked = keywords + (frozen.empty() ? "" : " PARTIAL");
            SCOPED_TRACE(std::to_string(nWaters) + " waters: " + asked);
            TestMolecule likeTheProgram(box, asked);
            const app::Record created = createdWith(box, asked);
            ASSERT_EQ(created.state, QLMIN_SUCCESS);
            for (MmMolecule* subject : {likeTheProgram.get(), created.molecule.get()}) {
                const BoxEnding ending = optimiseInBox(*subject, box, boxOf(nWaters), frozen, asked);
                EXPECT_EQ(ending.state, QLMIN_SUCCESS) << subject->cyclesUsed << " of " << subject->maxCycles;
                EXPECT_LT(ending.largestForce, subject->keySettings.tolG);
            }
        }
    }
}

TEST(Minimizer, ConvergesAClusterOfWatersUnderMultipolesFromPerturbedStarts) {
    // The grid's cells decide which pairs the expansions take, so the energy steps where an atom changes cells, and the
    // expansions resolve the gradient only so far. From the first start the optimisation hopped an atom back and forth
    // across a boundary until its cycles ran out; from the second, its searches got nowhere at Gmax 0.012, which is
    // 47 times TOLG but well within what the expansions resolve.
    for (const unsigned seed : slowBuild ? std::vector{1U} : std::vector{1U, 5U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        TestMolecule subject(jiggled(waters(216), 0.01, random), "MMFF94 NOSYMTRY FARMPM OPT OPTCYCLE=1000");
        EXPECT_EQ(subject.run(), QLMIN_SUCCESS) << subject->cyclesUsed;
    }
}

TEST(Minimizer, ReportsAStallFarAboveTheGradientToleranceAsNotConverged) {
    // With the charges' default range, which is longer than half this box, the surface has a kink wherever a pair's
    // nearest image changes sides. Energy and geometry come to rest there while forces of several kcal/mol/Å remain.
    const Structure box = waters(27);
    for (const std::vector<int>& frozen : {std::vector<int>{}, {0}}) {
        const std::string keywords = std::string("MMFF94 OPT BOXPBC PRINTLEV=3") + (frozen.empty() ? "" : " PARTIAL");
        SCOPED_TRACE(keywords);
        const app::Record created = createdWith(box, keywords);
        ASSERT_EQ(created.state, QLMIN_SUCCESS);
        CapturedOutput output;
        const BoxEnding ending = optimiseInBox(*created.molecule, box, boxOf(27), frozen, keywords);
        EXPECT_EQ(ending.state, QLMIN_NOT_CONVERGED);
        EXPECT_GT(ending.largestForce, 1);
        EXPECT_THAT(output.text(), testing::HasSubstr("  Too many line-search failues\n"));
    }
}

TEST(Convergence, HoldsAtAKinkOnlyWhereTheGradientIsNearItsTolerance) {
    // Under MMFFUB, stages of molecules from large.sdf came to rest with atom gradients of 0.7 to 1.2 kcal/mol/Å:
    // every cycle moves the atoms by a trace and changes the energy by nothing.
    constexpr Tolerances tolerances{1e-5, 2.5e-4, 5e-4};
    // The first stage of a protein of 4,334 atoms, whose default TOLE is 2.7e-4.
    constexpr Tolerances firstStageOfAProtein{2.709, 2.5, 0.25};
    const struct {
        double largestGradient, resolution;
        bool reached, stalled;
        double energyDrop = 1e-9;
        double energy = -50;
        Tolerances asked = tolerances;
    } cases[] = {
        {0.7, 0, false, true},
        // Where the energy still falls, if by less than the test allows, the run goes on.
        {0.7, 0, false, false, 1e-4},
        {29.5, 0, false, false, 9.8, -4508, firstStageOfAProtein},
        {29.5, 0, false, true, 1e-3, -4508, firstStageOfAProtein},
        {1.2, 0, false, true},
        {11 * tolerances.tolG, 0, false, true},
        // Converged runs end with gradients of up to a few times the tolerance when the energy and geometry hold.
        {3 * tolerances.tolG, 0, true, false},
        {0.5 * tolerances.tolG, 0, true, false},
        // Multipoles approximate the forces no better than their resolution.
        {0.1 * multipoleGradientResolution, multipoleGradientResolution, true, false},
        {1.4 * multipoleGradientResolution, multipoleGradientResolution, false, true},
    };
    for (const auto& c : cases) {
        Cycle cycle{
            .energy = c.energy, .energyDrop = c.energyDrop, .gradient = {1, c.largestGradient, c.largestGradient / 2}};
        cycle.rmsGradient = c.largestGradient / 4;
        cycle.stepSize = 1e-12;
        cycle.change.distance = {1e-6, 1e-8};
        cycle.search = {.end = SearchEnd::Accepted, .step = 1e-3, .evaluations = 2};
        Convergence convergence;
        for (int i = 0; i < 4; ++i) convergence.test(cycle, c.asked, c.resolution);
        EXPECT_EQ(convergence.reached(), c.reached) << c.largestGradient << " at " << c.energy;
        EXPECT_EQ(convergence.stalled(), c.stalled) << c.largestGradient << " at " << c.energy;
    }
}

MinimizerStatus minimize(VariablePoint& point, int& iteration, int cycleLimit) {
    return pcgMinimize(point.ctx(), point.x, point.g, point.energy, iteration, {1e-8, 1e-3, 5e-4}, cycleLimit);
}

TEST(Minimizer, CountsOnFromEarlierStagesUpToAnyCycleLimit) {
    constexpr int largest = std::numeric_limits<int>::max();
    const struct {
        int start, limit;
        MinimizerStatus status;
        int lastIteration;
    } cases[] = {
        {0, 0, MinimizerStatus::Converged, 0},
        {5, 6, MinimizerStatus::CycleLimit, 7},
        {9, 6, MinimizerStatus::CycleLimit, 9},
        {largest - 2, largest, MinimizerStatus::CycleLimit, largest},
    };
    std::mt19937 random(1);
    for (const auto& c : cases) {
        VariablePoint point(jiggled(molecule("butanol"), 0.2, random), "MMFF94 NOSYMTRY");
        int iteration = c.start;
        EXPECT_EQ(minimize(point, iteration, c.limit), c.status);
        EXPECT_EQ(iteration, c.lastIteration);
        EXPECT_NEAR(point.energy, point.evaluate(point.x, point.g), 1e-10);
    }
}

TEST(Minimizer, FailsOnAnEnergyThatIsNotFinite) {
    for (const int cycleLimit : {0, 100}) {
        VariablePoint point(molecule("ethanol"), "MMFF94 NOSYMTRY");
        point.x[0].x = std::numeric_limits<double>::quiet_NaN();
        int iteration = 0;
        EXPECT_EQ(minimize(point, iteration, cycleLimit), MinimizerStatus::NotFinite);
    }
}

TEST(Minimizer, NeverEndsHigherThanAWildStart) {
    std::mt19937 random(4);
    for (const double scale : {1e-12, 1e-3, 0.3, 30.0, 1e6, 1e30}) {
        SCOPED_TRACE(scale);
        VariablePoint point(jiggled(molecule("ethanol"), 1, random), "MMFF94 NOSYMTRY");
        for (Vec3& position : point.x) position *= scale;
        const double start = point.evaluate(point.x, point.g);
        const CapturedOutput output;
        point.ctx().printLevel = 4;
        int iteration = 0;
        EXPECT_NE(minimize(point, iteration, 60), MinimizerStatus::NotFinite);
        EXPECT_LE(point.energy, start);
    }
}

TEST(Minimizer, CopesWithOneAtomOneVariableAtomOrNone) {
    const Structure sodium{.name = "sodium", .atoms = {{11, {1, 2, 3}, 1}}};
    EXPECT_EQ(TestMolecule(sodium, "MMFF94 OPT").run(), 0);
    std::mt19937 random(2);
    const Structure water = jiggled(molecule("water"), 0.1, random);
    for (const std::vector<int>& frozen : {std::vector{0, 1}, {1, 2}, {0, 1, 2}}) {
        EXPECT_EQ(TestMolecule(water, "MMFF94 OPT PARTIAL", {}, frozen).run(), 0);
    }
}

TEST(Minimizer, PrintsMoreAtEachLevel) {
    const struct {
        int level;
        const char* pattern;
    } firstAppearances[] = {
        {1, "Cycle    E           Gmax    "},
        {1, " ==== ========== "},
        {2, "#CG    M \\|R\\|n      %P  Line    Tests\n"},
        {2, "\\( Gmax < TOLG       \\)   PASSED \n"},
        {3, " PCG-hessian filled at %100.00\n"},
        {3, "b\\+\\+\\+\\+\\+-[0-9]+\n"},
        {4, "\n \\.\\.pcg:  1 "},
        {4, "\n \\.\\.ls :  1 [^\n]*  g0 = "},
        {6, " IA:  1   7  12  16  19  21  22  31  39  46 \n JA:  1   2   3   4   5   6 \n       2:   2 "},
    };
    std::mt19937 random(3);
    const Structure water = jiggled(molecule("water"), 0.1, random);
    for (int level = 0; level <= 6; ++level) {
        VariablePoint point(water, "MMFF94 NOSYMTRY");
        point.ctx().printLevel = level;
        CapturedOutput output;
        int iteration = 0;
        ASSERT_EQ(minimize(point, iteration, 100), MinimizerStatus::Converged);
        EXPECT_EQ(output.text().empty(), level == 0);
        for (const auto& line : firstAppearances) {
            EXPECT_EQ(testing::Value(output.text(), ContainsRegex(line.pattern)), level >= line.level)
                << line.pattern << " in\n"
                << output.text();
        }
    }
}

}  // namespace
}  // namespace qlmin::test
