// What most tests need: molecules, the library's text, and a place for files.
#pragma once

#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/record.h"
#include "app/structure.h"
#include "qlmin.h"
#include "support/vec3.h"

namespace qlmin::test {

using app::Structure;

/// tests/molecules/NAME.sdf.
Structure molecule(const std::string& name);

/// The folder of published reference data named by QLMIN_VALIDATION_DIR; empty without it.
std::filesystem::path validationDirectory();
std::vector<Structure> validationMolecules(const std::string& fileName);
#define SKIP_WITHOUT_VALIDATION_DATA() \
    if (qlmin::test::validationDirectory().empty()) GTEST_SKIP() << "QLMIN_VALIDATION_DIR is not set"

/// Atom i of the result is atom order[i] of the argument.
Structure reordered(const Structure& structure, std::span<const int> order);
/// Atoms and bonds in a random order.
Structure shuffled(const Structure& structure, std::mt19937& random);
/// Turned and moved at random, as a rigid body.
Structure tumbled(Structure structure, std::mt19937& random);
/// Every coordinate moved at random by up to `amplitude` Å.
Structure jiggled(Structure structure, double amplitude, std::mt19937& random);

/// Molecules turned at random on a cubic lattice; the default spacing is the liquid's.
Structure waters(int count, double spacing = 3.1);

struct Constraint {
    std::vector<int> atoms;  ///< counted from 0
    double goal = 0;
    int type = 0;  ///< 0 takes the kind from the number of atoms
};

/// A molecule record, filled through the public interface the way the stand-in host does it. Constraints imply
/// CONSTRAIN; frozen atoms need PARTIAL among the keywords.
class TestMolecule {
public:
    TestMolecule(const Structure& structure, const std::string& keywords,
                 const std::vector<Constraint>& constraints = {}, const std::vector<int>& frozenAtoms = {});

    /// Checks and runs it; returns the state.
    int run();
    MmMolecule* get() const { return record_.molecule.get(); }
    MmMolecule* operator->() const { return get(); }
    FFContext& context() const { return *get()->ffContext; }
    std::span<Vec3> coordinates() const;
    /// The input with the current coordinates, in the working frame.
    Structure structure() const;

private:
    Structure input_;
    app::Record record_;
};

/// The energy of a fresh single point without symmetry; fails the test when the run fails.
double singlePoint(const Structure& structure, const std::string& keywords);

/// Collects the library's text for as long as it lives.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    const std::string& text() const { return text_; }
    /// The text so far, which is then forgotten.
    std::string take();

private:
    std::string text_;
    CapturedOutput* outer_;
};

/// An empty temporary folder that the library sees, for as long as this lives, as the folder of the host's executable
/// (so a file MMFF94.cvp here hides the installed one) and of the job, whose base path is the folder and "job".
class ScratchJob {
public:
    ScratchJob();
    ~ScratchJob();
    std::filesystem::path path(const std::string& fileName) const { return directory_ / fileName; }
    void write(const std::string& fileName, const std::string& contents) const;
    std::string read(const std::string& fileName) const;

    std::string commandLine;  ///< the host's, for a test to change

private:
    std::filesystem::path directory_;
    const ScratchJob* outer_;
};

/// The contents of a file of the source tree, such as "data/MMFF94.cvp".
std::string sourceFile(const std::string& relativePath);

}  // namespace qlmin::test
