// The qlmin program, run as a user runs it.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "app/mdl_reader.h"
#include "app/mdl_writer.h"
#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::HasSubstr;

// Each test gets a new fixture, so a new folder and the same random numbers whatever tests ran
// before. Within a test, input goes in through `folder`, the program runs with that folder as its
// working directory, and the checks read back stdout, stderr and out.sdf. A second run overwrites
// stdout and stderr, so they must be checked before it.
class Program : public testing::Test {
protected:
    static std::string sdf(const Structure& structure) {
        std::ostringstream text;
        app::writeMdl(text, structure);
        return text.str();
    }

    /// Runs a shell command in the scratch folder; returns its exit status.
    int shell(const std::string& command) const {
        // std::system returns a wait status and not the exit code: a program that exits with 1
        // gives 256 on Linux, which WEXITSTATUS turns back into 1. The quotes keep a folder name
        // with spaces in one piece.
        return WEXITSTATUS(std::system(("cd '" + folder.path("").string() + "'; " + command).c_str()));
    }
    static std::string program(const std::string& arguments) {
        // The redirections are relative, so they land in the scratch folder only because shell()
        // changes there first. They also come last, which lets a caller append `&` to the command.
        return "'" QLMIN_PROGRAM "' " + arguments + " >stdout 2>stderr";
    }
    int qlmin(const std::string& arguments) const { return shell(program(arguments)); }

    std::vector<Structure> results() const {
        std::istringstream text(folder.read("out.sdf"));
        std::vector<Structure> structures;
        for (app::MdlReader reader(text); const auto next = reader.next();) structures.push_back(*next);
        return structures;
    }

    static std::string field(const Structure& structure, const std::string& name) {
        for (const auto& [key, value] : structure.fields) {
            if (key == name) return value;
        }
        // Not a number, so energyOf() throws from std::stod when the energy is absent instead of
        // comparing some default.
        return "missing";
    }
    static double energyOf(const Structure& result) { return std::stod(field(result, "QLMIN_ENERGY")); }
    // Computed in this process through the library, as a check on the energy that the program
    // wrote.
    static double freshEnergy(const Structure& result) { return singlePoint(result, "MMFF94 MMFF_CN_TORSION_FIX"); }

    // Compares atom by atom without superposing the two, so a result left in another frame counts
    // as a large move. A result with fewer atoms throws from at().
    static double largestMove(const Structure& from, const Structure& to) {
        double largest = 0;
        for (std::size_t atom = 0; atom < from.atoms.size(); ++atom) {
            const Vec3 start = asVectors(from.atoms[atom].position.data(), 1)[0];
            largest = std::max(largest, pointDistance(start, asVectors(to.atoms.at(atom).position.data(), 1)[0]));
        }
        return largest;
    }

    ScratchJob folder;
    std::mt19937 random{5};
};

TEST_F(Program, OptimisesByDefaultAndAnswersInTheInputFrame) {
    // The first is turned to its symmetry axes on the way; the second has none.
    const Structure benzene = tumbled(molecule("benzene"), random);
    const Structure ethanol = tumbled(jiggled(molecule("ethanol"), 0.05, random), random);
    folder.write("in.sdf", sdf(benzene) + sdf(ethanol));
    // With ASSERT, a failed run ends the test here and shows what the program said, before
    // results() reads a file that may not exist.
    ASSERT_EQ(qlmin("-o out.sdf in.sdf"), 0) << folder.read("stderr");

    const std::vector<Structure> optimised = results();
    ASSERT_EQ(optimised.size(), 2U);
    // tumbled() shifts by up to 5 Å along each axis, so an answer left in the symmetry frame would
    // miss this limit by far. Ethanol gets more room: its atoms start up to 0.05 Å off in each
    // coordinate, at most 0.087 Å in all, and then relax.
    EXPECT_LT(largestMove(benzene, optimised[0]), 0.01);
    EXPECT_LT(largestMove(ethanol, optimised[1]), 0.3);
    // The first check needs the stored ethanol to lie at its minimum already. The second ties the
    // energy to the coordinates written beside it.
    EXPECT_NEAR(energyOf(optimised[1]), freshEnergy(molecule("ethanol")), 1e-3);
    EXPECT_NEAR(energyOf(optimised[1]), freshEnergy(optimised[1]), 1e-3);
    EXPECT_THAT(folder.read("stdout"), HasSubstr("Stoichiometry"));
}

TEST_F(Program, GoesOnAfterFailuresAndOwnsUpToThem) {
    const Structure strained = jiggled(molecule("butanol"), 0.2, random);
    // Four records: one whose fourth line is no counts line, one without atoms, one too strained
    // for three cycles and a good one. The `$$$$` ends the broken record, so that reading can
    // resume after it.
    folder.write("in.sdf", "broken\n\n\n  x\n$$$$\n" + sdf({"empty"}) + sdf(strained) + sdf(molecule("water")));
    EXPECT_EQ(qlmin("in.sdf OPT OPTCYCLE=3 -o out.sdf"), 1);
    EXPECT_EQ(folder.read("stderr"),
              "qlmin: in.sdf:4: not an MDL counts line: 'x'\n"
              "qlmin: in.sdf: empty: bad input\n"
              "qlmin: in.sdf: butanol: not converged\n");
    // The first two never became a calculation and leave no record. The unconverged one is written
    // with its state, and water still runs after it, though the exit status is 1.
    ASSERT_EQ(results().size(), 2U);
    EXPECT_EQ(field(results()[0], "QLMIN_STATE"), "not converged");
    EXPECT_EQ(field(results()[1], "QLMIN_STATE"), "succeeded");
}

TEST_F(Program, WarnsOfMissingHydrogensAndFlatCoordinates) {
    // A bare C-C-O chain: the bond orders add up to 1, 2 and 1 against valences of 4, 4 and 2,
    // hence the three atoms in the message.
    const Structure bare{"bare", {{6, {0, 0, 0}}, {6, {1.5, 0, 0}}, {8, {2, 1.4, 0}}}, {{0, 1, 1}, {1, 2, 1}}};
    Structure flat = molecule("ethanol");
    for (app::Atom& atom : flat.atoms) atom.position[2] = 0;
    std::string drawn = sdf(flat);
    drawn.replace(drawn.find("3D"), 2, "2D");
    std::string mismarked = sdf(molecule("methane"));  // a 2D mark on coordinates with depth is a slip
    mismarked.replace(mismarked.find("3D"), 2, "2D");
    folder.write("in.sdf", sdf(bare) + drawn + mismarked);
    // Warnings leave the exit status at 0. As the whole of stderr is compared, this also shows
    // that the mismarked methane gets no warning.
    EXPECT_EQ(qlmin("in.sdf MMFF94"), 0);
    EXPECT_EQ(folder.read("stderr"),
              "qlmin: in.sdf: bare: 3 atoms have fewer bonds than their valence, and QLMin adds no hydrogens\n"
              "qlmin: in.sdf: ethanol: its coordinates are 2D, and a flat start stays flat\n");
}

TEST_F(Program, ExplainsABadCommandLine) {
    const std::string water = sdf(molecule("water"));
    folder.write("in.sdf", water);
    // Status 2 stands for a command line that is refused, 1 for a run that fails. `./in.sdf`
    // spells the input differently, so comparing the two names as text would not catch it.
    // /dev/full opens but refuses data, which tests errors on writing and not on opening. The
    // quotes keep the shell from expanding the asterisks.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"", 2, "no input file"},
        {"in.sdf -o", 2, "-o needs a value"},
        {"--fast in.sdf", 2, "unknown option --fast"},
        {"--steps 1x in.sdf", 2, "bad number of steps '1x'"},
        {"in.sdf '*PATH*job' OPT", 2, "must come last"},
        {"-o ./in.sdf in.sdf", 2, "would overwrite the input"},
        {"none.sdf", 1, "none.sdf: No such file"},
        {"/dev/null", 1, "no molecules"},
        {"-o no/out.sdf in.sdf", 1, "no/out.sdf: No such file"},
        {"-o /dev/full in.sdf", 1, "/dev/full: No space"},
        {"in.sdf FOO", 1, "water: bad keyword"},
    };
    for (const auto& [arguments, status, reason] : cases) {
        EXPECT_EQ(qlmin(arguments), status) << arguments;
        EXPECT_THAT(folder.read("stderr"), HasSubstr(reason));
    }
    // The input survives all the runs above, including the one that names it as output.
    EXPECT_EQ(folder.read("in.sdf"), water);
    EXPECT_EQ(qlmin("--help"), 0);
}

TEST_F(Program, StepsTheDynamics) {
    folder.write("in.sdf", sdf(molecule("ethanol")));
    ASSERT_EQ(qlmin("--steps 20 -o out.sdf in.sdf DO_DYNAMICS"), 0) << folder.read("stderr");
    const Structure result = results().at(0);
    // The lower limit shows that the atoms moved at all. The energy limit below is wider than for
    // an optimised structure because, away from a minimum, rounding the coordinates changes the
    // energy to first order.
    EXPECT_GT(largestMove(molecule("ethanol"), result), 0.02);
    EXPECT_NEAR(energyOf(result), freshEnergy(result), 0.02);  // the file rounds the coordinates
}

TEST_F(Program, WritesTheArchiveOfAJob) {
    folder.write("in.sdf", sdf(molecule("ethanol")));
    // The asterisk inside the name becomes a space in the file name, as the next check shows.
    ASSERT_EQ(qlmin("in.sdf MMFF94 '*PATH*my*job'"), 0);
    EXPECT_THAT(folder.read("my job.cvproparc"), HasSubstr("MM_ENERGY"));
    ASSERT_EQ(qlmin("in.sdf NO_PROPARC '*PATH*other'"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path("other.cvproparc")));

    // An archive that cannot be written fails the molecule, though it converged.
    std::filesystem::create_directory(folder.path("blocked.cvproparc"));
    // A directory of the archive's name cannot be opened for writing even by root, whom file
    // permissions would not stop.
    EXPECT_EQ(qlmin("-o out.sdf in.sdf MMFF94 '*PATH*blocked'"), 1);
    EXPECT_THAT(folder.read("stdout"), HasSubstr("Error opening property-archive"));
    EXPECT_EQ(folder.read("stderr"), "qlmin: in.sdf: ethanol: property archive not saved\n");
    EXPECT_EQ(field(results().at(0), "QLMIN_STATE"), "property archive not saved");
}

TEST_F(Program, KeepsTheGeometryReachedOnCtrlC) {
    folder.write("in.sdf", sdf(molecule("ethanol")) + sdf(molecule("water")));
    // The first output shows that the handler is in place.
    EXPECT_EQ(shell(program("--steps 2000000000 -o out.sdf in.sdf DO_DYNAMICS PRINTLEV=1 PRINT=100000") +
                    " & until [ -s stdout ] || [ -s stderr ]; do sleep 0.01; done; kill -INT $!; wait $!"),
              1);
    // Water, the second molecule, is not written once the first was stopped.
    ASSERT_EQ(results().size(), 1U);
    EXPECT_EQ(field(results()[0], "QLMIN_STATE"), "stopped");
}

}  // namespace
}  // namespace qlmin::test
