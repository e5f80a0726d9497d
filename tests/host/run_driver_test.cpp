/*
 * Runs whole minimisations and checks what they leave in the record: the returned state, the
 * result flags, the final energy, the geometry and the printed text. Many tests recompute the
 * energy of the returned structure with singlePoint, which ties finalEnergy to the very
 * coordinates handed back. A TestMolecule keeps its record between runs, so several tests edit it
 * and run again to see that nothing stale is used. The minimisation callback is installed without
 * naming a molecule, so a test that sets one takes it off with a null before its later runs.
 */
#include <gmock/gmock.h>

#include <array>

#include "common/fixtures.h"
#include "context/ff_context.h"
#include "support/constants.h"
#include "support/elements.h"
#include "support/key_flags.h"
#include "support/molecule_view.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;
using testing::Not;

Structure distorted(const std::string& name) {
    // The seed is fixed, so every call for one name gives the same geometry and runs can be
    // compared with each other.
    std::mt19937 random(1);
    return jiggled(molecule(name), 0.15, random);
}

// Two indices give a distance, three an angle and four a dihedral, the angles in degrees like the
// goals of the constraints. A longer list would be read as a dihedral of its first four.
double measure(std::span<const Vec3> xyz, const std::vector<int>& a) {
    if (a.size() == 2) return pointDistance(xyz[a[0]], xyz[a[1]]);
    if (a.size() == 3) return degreesPerRadian * bondAngle(xyz[a[0]], xyz[a[1]], xyz[a[2]]);
    return degreesPerRadian * dihedralAngle(xyz[a[0]], xyz[a[1]], xyz[a[2]], xyz[a[3]]);
}

TEST(Run, FinalEnergyIsThatOfTheReturnedGeometryWhichMeetsItsConstraints) {
    struct Case {
        std::string keywords;
        std::vector<Constraint> constraints;
        std::vector<int> frozen;
    };
    const std::vector<Case> cases{
        {"OPT"},
        {"OPT STEPPED_MIN"},
        {"TSOPT=0.5 SECOND"},
        {"OPT PARTIAL", {}, {0, 1, 5, 16}},
        {"OPT", {{{0, 1}, 1.7}}},
        {"OPT", {{{0, 3}, 3.2}, {{2, 16}, 15.0}}},
        {"OPT", {{{1, 2, 3}, 125}}},
        {"OPT STEPPED_MIN", {{{4, 5, 6, 7}, 100}, {{8, 9, 10}, 100}}},
        {"OPT PARTIAL", {{{4, 5, 6, 7}, 150}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases.data());
        TestMolecule chain(distorted("hexadecanol"), c.keywords, c.constraints, c.frozen);
        const std::vector start(chain.coordinates().begin(), chain.coordinates().end());
        ASSERT_EQ(chain.run(), QLMIN_SUCCESS);

        EXPECT_EQ(chain->resultFlags, QLMIN_RESULT_SUCCEEDED);
        EXPECT_NEAR(chain->finalEnergy, singlePoint(chain.structure(), ""), 1e-9);
        EXPECT_EQ(chain->keySettings.tolB, 0.0005);
        // Frozen atoms are compared exactly, so even the rounding left by moving them to another
        // frame and back would fail.
        for (const int atom : c.frozen) EXPECT_EQ(chain.coordinates()[atom], start[atom]);
        for (const Constraint& constraint : c.constraints) {
            const double allowed = constraint.atoms.size() == 2 ? 1e-4 : 0.04;
            // The difference is not wrapped at a full turn, so dihedral goals must stay clear of
            // 180: a result of -179.99 would miss it by 359.99. With 0.04 degrees allowed, a goal
            // of 150 is met from 149.96 to 150.04.
            EXPECT_NEAR(measure(chain.coordinates(), constraint.atoms), constraint.goal, allowed);
        }
    }
}

TEST(Run, ADihedralThatWasStiffenedSeveralTimesStillConverges) {
    const std::vector<Constraint> constraints{
        {{0, 1}, 1.6}, {{1, 2}, 1.6}, {{2, 3}, 1.6}, {{0, 1, 2}, 100}, {{1, 2, 3, 4}, 90}};
    const Structure start = molecule("butanol");
    for (unsigned seed = 0; seed < 100; ++seed) {
        std::mt19937 random(seed);
        EXPECT_EQ(TestMolecule(jiggled(start, 0.05, random), "OPT", constraints).run(), QLMIN_SUCCESS) << seed;
    }
}

TEST(Run, AConstraintMayHoldLigandPoints) {
    const Structure start = molecule("ferrocene");
    Constraint apart{.goal = 4.2};
    for (int atom = 0; atom < std::ssize(start.atoms); ++atom) {
        // Ligand points carry atomic number 0. The goal is a distance, so exactly two of them have
        // to turn up; with three, measure would return an angle.
        if (start.atoms[atom].atomicNumber == 0) apart.atoms.push_back(atom);
    }
    TestMolecule ferrocene(start, "OPT", {apart});
    ASSERT_EQ(ferrocene.run(), QLMIN_SUCCESS);
    EXPECT_NEAR(measure(ferrocene.coordinates(), apart.atoms), apart.goal, 1e-4);
    EXPECT_NEAR(ferrocene->finalEnergy, singlePoint(ferrocene.structure(), ""), 1e-9);
}

TEST(Run, ThawLetsGoOfTemporaryConstraintsAndKeepsTheOthers) {
    const Constraint kept{{0, 1}, 1.6};
    const Constraint gauche{{0, 1, 2, 3}, 75};
    const Constraint stretched{{3, 4}, 1.6};
    const CapturedOutput output;
    TestMolecule butanol(molecule("butanol"), "OPT THAW PRINTLEV=1", {kept, gauche, stretched});
    // Of the three constraints the last two are let go, which leaves only the first. The count has
    // to be in the record before the run starts.
    butanol->keySettings.thawCount = 2;
    ASSERT_EQ(butanol.run(), QLMIN_SUCCESS);

    EXPECT_NEAR(measure(butanol.coordinates(), kept.atoms), 1.6, 1e-4);
    EXPECT_NEAR(measure(butanol.coordinates(), gauche.atoms), 65, 5);
    EXPECT_NEAR(measure(butanol.coordinates(), stretched.atoms), 1.42, 0.02);
    EXPECT_NEAR(butanol->finalEnergy, singlePoint(butanol.structure(), ""), 1e-9);
    EXPECT_EQ(butanol->nConstraints, 1);
    EXPECT_THAT(output.text(), testing::ContainsRegex("Initial.*Removing \\(thawing\\).*Relaxed.*Removed"));
}

TEST(Run, FailuresEndWithTheirOwnStateAndTheAskedTolerances) {
    struct Case {
        std::string keywords;
        std::vector<Constraint> constraints;
        int state;
        std::string message;
        bool finishes;  ///< with the coordinate table and the frequencies
    };
    // The fourth case asks for 1.5 and 1.6 between the same two atoms, which no geometry can meet.
    // Only the first two cases end without the finishing tables.
    const std::vector<Case> cases{
        {"OPT OPTCYCLE=2", {}, QLMIN_NOT_CONVERGED, "Maximum iterations reached", false},
        {"OPT STEPPED_MIN OPTCYCLE=2", {}, QLMIN_NOT_CONVERGED, "Maximum iterations reached", false},
        // The constraint is met from the start, so no further stage makes up for the first.
        {"OPT OPTCYCLE=2", {{{1, 0, 2, 6}, 0, QLMIN_CONS_PLANAR}}, QLMIN_NOT_CONVERGED, "Planar  :", true},
        {"OPT", {{{0, 1}, 1.5}, {{1, 0}, 1.6}}, QLMIN_NOT_CONVERGED, "Unable to improve constrains.", true},
        {"OPT THAW INITIALE=-100", {{{0, 1, 2, 3}, 60}}, QLMIN_ENERGY_TOO_HIGH, "structure too high", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords);
        const CapturedOutput output;
        TestMolecule butanol(distorted("butanol"), c.keywords + " PRINTLEV=1 PRINTCOORDS FREQ_APPROX", c.constraints);
        EXPECT_EQ(butanol.run(), c.state);
        EXPECT_EQ(butanol->hessian != nullptr, c.finishes);
        // The coordinates have to be printed after the last message, so the search for them begins
        // there. If the message is missing, rfind gives npos and the search finds nothing; the
        // check of the text at the end of the loop reports that case.
        const std::size_t end = output.text().rfind(c.message);
        EXPECT_EQ(output.text().find("Cartesian Coordinates", end) != std::string::npos, c.finishes);
        EXPECT_EQ(butanol->resultFlags, QLMIN_RESULT_FAILED | c.state);
        // A failed run must also leave the tolerances as asked, or the next run on the record
        // would start from changed ones.
        EXPECT_EQ(butanol->keySettings.tolB, 0.0005);
        EXPECT_EQ(butanol->keySettings.tolG, 0.00025);
        EXPECT_NEAR(butanol->finalEnergy, singlePoint(butanol.structure(), ""), 1e-9);
        EXPECT_THAT(output.text(), HasSubstr(c.message));
    }
}

TEST(Run, ALaterRunHasItsOwnResultFlagsAndFollowsNewKeywordsAndCoordinates) {
    TestMolecule chain(distorted("hexadecanol"), "OPT OPTCYCLE=2");
    ASSERT_EQ(chain.run(), QLMIN_NOT_CONVERGED);
    ASSERT_EQ(setMmKeys(chain.get(), "OPTCYCLE=500 BUFFER=10"), QLMIN_SUCCESS);
    ASSERT_EQ(chain.run(), QLMIN_SUCCESS);
    EXPECT_EQ(chain->resultFlags, QLMIN_RESULT_SUCCEEDED);

    for (Vec3& position : chain.coordinates()) position *= 0.7;  // far pairs come into van der Waals range
    for (const char* keywords : {"NOOPT", "MMFF94 SOLVENT=SASA_FG", "MMFFUB"}) {
        ASSERT_EQ(setMmKeys(chain.get(), keywords), QLMIN_SUCCESS);
        ASSERT_EQ(chain.run(), QLMIN_SUCCESS);
        // The solvent is read from the record's flags, not from the new keywords, so a model left
        // on from the previous round is counted by the single point as well.
        const std::string solvent = solvationOf(chain->keyFlags2) == Solvation::None ? "" : " SOLVENT=SASA_FG";
        EXPECT_NEAR(chain->finalEnergy, singlePoint(chain.structure(), keywords + solvent), 1e-6) << keywords;
    }
}

TEST(Run, ALaterRunFollowsNewElementsAndBonds) {
    Structure edited = molecule("trans_dichloroethene");
    TestMolecule record(edited, "NOSYMTRY");
    ASSERT_EQ(record.run(), QLMIN_SUCCESS);
    // Setting bonds to what they already are must not ask for a new set-up. Bonds in a Structure
    // count atoms from 0 and the setters from 1, hence the added ones.
    for (const app::Bond& bond : edited.bonds) setMmBond(record.get(), bond.from + 1, bond.to + 1, bond.type);
    EXPECT_EQ(record->needsSetup, 0);

    const auto chlorine = std::ranges::find(edited.atoms, Element::Cl, &app::Atom::atomicNumber);
    chlorine->atomicNumber = Element::Br;
    const auto id = static_cast<int>(chlorine - edited.atoms.begin()) + 1;
    // The position is in the input frame and fits the other atoms only while the record has not
    // been turned, which NOSYMTRY prevents.
    ASSERT_EQ(setMmAtom(record.get(), id, Element::Br, "", 0, chlorine->position.data(), 0), QLMIN_SUCCESS);
    ASSERT_EQ(record.run(), QLMIN_SUCCESS);
    EXPECT_NEAR(record->finalEnergy, singlePoint(edited, ""), 1e-9);

    Structure unbonded = edited;
    const app::Bond last = unbonded.bonds.back();
    unbonded.bonds.pop_back();
    TestMolecule joined(unbonded, "NOSYMTRY XONLY");
    ASSERT_EQ(joined.run(), QLMIN_SUCCESS);
    ASSERT_EQ(setMmBond(joined.get(), last.from + 1, last.to + 1, last.type), QLMIN_SUCCESS);
    ASSERT_EQ(joined.run(), QLMIN_SUCCESS);
    // Counting the bond terms shows that the added bond has reached the force field and not just
    // the table.
    EXPECT_EQ(joined.context().terms.nForceFieldBonds(), std::ssize(edited.bonds));
}

TEST(Run, AFailedSetUpIsTriedAfresh) {
    TestMolecule water(molecule("water"), "MMFF94 PURE OPT");
    {
        // The broken parameters count only while job lives. Once the block ends, the next run has
        // to set up from the beginning instead of holding on to the failure.
        const ScratchJob job;
        job.write("MMFF94.cvp", "$BEGIN DEF\nbroken\n$END\n");
        EXPECT_EQ(water.run(), QLMIN_SETUP_FAILED);
        EXPECT_EQ(water->resultFlags, QLMIN_RESULT_FAILED | QLMIN_SETUP_FAILED);
    }
    EXPECT_EQ(water.run(), QLMIN_SUCCESS);
}

TEST(Run, AnEnergyThatIsNotFiniteFailsTheRun) {
    Structure broken = molecule("ethanol");
    // The coordinate itself is finite, but its square would be 1e400, beyond the largest double of
    // about 1.8e308, so squared distances to this atom overflow.
    broken.atoms[0].position[0] = 1e200;
    for (const char* keywords : {"NOSYMTRY", "OPT"}) {
        const CapturedOutput output;
        EXPECT_EQ(TestMolecule(broken, keywords).run(), QLMIN_BAD_INPUT);
        EXPECT_THAT(output.text(), HasSubstr("Error"));
    }
}

TEST(Run, AnUncheckedBadRecordFailsInsteadOfRunning) {
    TestMolecule water(molecule("water"), "OPT");
    water->atomicNumbers[1] = 500;
    // Called directly, with no checkMmSanity before it, so the start has to find the bad element
    // by itself.
    EXPECT_EQ(
        startMmMinimize(water.get(), QLMIN_RUN_PLAIN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        QLMIN_BAD_INPUT);
    EXPECT_EQ(water->resultFlags, QLMIN_RESULT_FAILED | QLMIN_BAD_INPUT);
}

TEST(Run, AStopRequestLeavesAUsableGeometry) {
    // The request is renewed at each call: false for iterations below 3, true from 3 on. That is
    // why cyclesUsed ends at 3.
    MM_SetMinimizeCB([](double*, double*, double*, int32_t* iteration) { MM_set_soft_kill(*iteration >= 3); });
    const Structure start = distorted("hexadecanol");
    TestMolecule chain(start, "OPT STEPPED_MIN PRINT=1");
    EXPECT_EQ(chain.run(), QLMIN_SUCCESS);
    MM_SetMinimizeCB(nullptr);

    EXPECT_EQ(chain->resultFlags, QLMIN_RESULT_SUCCEEDED | QLMIN_RESULT_STOPPED);
    EXPECT_EQ(chain->cyclesUsed, 3);
    EXPECT_LT(chain->finalEnergy, singlePoint(start, ""));
    EXPECT_NEAR(chain->finalEnergy, singlePoint(chain.structure(), ""), 1e-9);
    // With the callback gone nothing withdraws the earlier request, so the new run must not be
    // stopped by it.
    ASSERT_EQ(chain.run(), QLMIN_SUCCESS);
    EXPECT_EQ(chain->resultFlags, QLMIN_RESULT_SUCCEEDED);
}

/// The share of the preconditioner's matrix that its first factor filled, as printed at PRINTLEV=3, in percent.
double firstPreconditionerFill(const Structure& structure, const std::string& mode) {
    CapturedOutput output;
    TestMolecule subject(structure, "MMFF94 OPT OPTCYCLE=2 PRINTLEV=3 " + mode);
    subject.run();
    const std::string text = output.take();
    const std::string label = "PCG-hessian filled at %";
    const std::size_t at = text.find(label);
    // The number right after the label is read and the text behind it ignored. If the label was
    // never printed the result is -1, which no share can be.
    return at == std::string::npos ? -1 : std::stod(text.substr(at + label.size()));
}

TEST(Run, ALargeMoleculeIsPreconditionedByItsValenceTermsInASingleStageToo) {
    // The stepped mode's first stage always takes the valence terms alone; a single stage asks for the near pairs too.
    const Structure large = waters(343), small = waters(300);  // 1,029 and 900 atoms
    // The larger system gives the same fill in both modes, the smaller one more than twice as much
    // in the single stage, so the switch lies between 900 and 1,029 atoms.
    EXPECT_EQ(firstPreconditionerFill(large, "SIMPLE_MIN"), firstPreconditionerFill(large, "STEPPED_MIN"));
    EXPECT_GT(firstPreconditionerFill(small, "SIMPLE_MIN"), 2 * firstPreconditionerFill(small, "STEPPED_MIN"));
}

TEST(RunMethods, LiveCoordinatesFollowTheRunInTheInputFrame) {
    // Static, so that a lambda without captures can reach it. The position is copied at iteration
    // 0, before the live buffer moves on.
    static Vec3 firstSeen;
    MM_SetMinimizeCB([](double* live, double*, double*, int32_t* iteration) {
        if (*iteration == 0) firstSeen = asVector(live);
    });
    std::mt19937 random(2);
    TestMolecule water(tumbled(molecule("water"), random), "OPT UNROTATE FREQ_APPROX");
    const Vec3 input = water.coordinates()[0];
    int32_t* iteration = nullptr;
    double* energy = nullptr;
    double* hessian = nullptr;
    // The run hands out pointers, not values: energy and iteration are read through them after it
    // ends. Null is passed for each result that is not wanted.
    ASSERT_EQ(startMmMinimize(water.get(), QLMIN_RUN_LIVE_COORDS, &iteration, nullptr, &energy, nullptr, nullptr,
                              nullptr, &hessian),
              QLMIN_SUCCESS);
    MM_SetMinimizeCB(nullptr);

    EXPECT_LT(pointDistance(firstSeen, input), 1e-3);
    EXPECT_EQ(*energy, water->finalEnergy);
    EXPECT_EQ(*iteration, water->cyclesUsed);
    EXPECT_NE(hessian, nullptr);
    EXPECT_EQ(finishMmMinimize(water.get()), QLMIN_UNSUPPORTED);
    EXPECT_EQ(TestMolecule(molecule("water"), "OPT UNROTATE").run(), QLMIN_SUCCESS);  // has no live buffer
}

TEST(RunMethods, ThoseThatAreNotCarriedOutSaySo) {
    TestMolecule water(molecule("water"), "");
    const auto start = [&](int method) {
        return startMmMinimize(water.get(), method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    CapturedOutput output;
    EXPECT_EQ(start(RunMethod::SharedMemory), QLMIN_UNSUPPORTED);
    EXPECT_EQ(start(RunMethod::LiveAlias4), QLMIN_UNSUPPORTED);
    EXPECT_EQ(start(RunMethod::Threads), QLMIN_METHOD_UNAVAILABLE);
    water->hostStatus = 4;
    EXPECT_EQ(finishMmMinimize(water.get()), QLMIN_HOST_ABORTED);
    EXPECT_EQ(MM_init_shared(3, water.get(), nullptr), QLMIN_METHOD_UNAVAILABLE);
    EXPECT_EQ(output.take(),
              "WARNING: can't do Shared-Memory\nWARNING: can't do PThreads\n"
              "WARNING: unknown shared-memory method 3 (init_shared)\n");

    EXPECT_EQ(MM_init_shared(RunMethod::LiveAlias5, water.get(), nullptr), QLMIN_SUCCESS);
    EXPECT_EQ(doMinimize(water.get()), QLMIN_SUCCESS);
}

TEST(RunReports, EachPrintLevelAddsItsTablesAndChangesNoResult) {
    // Indexed by print level; each text has to appear at its own level and be absent from the
    // output of the level just below.
    const std::array<const char*, 7> firstAtLevel{
        "",
        " Stoichiometry       :         C2 H6 O\n Number of Atoms     :               9\n",
        " Optimization Mode 2) tolg: 0.12500 <7/3> [a..c]\n",
        "\nShort-Range-Only atom pairs:\n    1:    C1 -    C2     ",
        "     Atom Label     Symbol  #  chrg     X          Y          Z     Charge\n",
        "",
        "\n Sparse Hessian:\n====         1  ",
    };
    double silentEnergy = 0;
    std::string below;
    for (int level = 0; level < std::ssize(firstAtLevel); ++level) {
        SCOPED_TRACE(level);
        CapturedOutput output;
        TestMolecule ethanol(distorted("ethanol"), "OPT STEPPED_MIN PRINTLEV=" + std::to_string(level));
        ASSERT_EQ(ethanol.run(), QLMIN_SUCCESS);
        if (level == 0) silentEnergy = ethanol->finalEnergy;
        // Compared exactly with the silent run, which works because distorted gives the same start
        // each time.
        EXPECT_EQ(ethanol->finalEnergy, silentEnergy);
        EXPECT_EQ(output.text().empty(), level == 0);
        EXPECT_THAT(output.text(), HasSubstr(firstAtLevel[level]));
        // An empty text is contained in any output, so the check for its absence could not hold
        // and is passed over.
        if (*firstAtLevel[level] != '\0') {
            EXPECT_THAT(below, Not(HasSubstr(firstAtLevel[level])));
        }
        below = output.take();
    }
}

}  // namespace
}  // namespace qlmin::test
