// Molecules for the tests, and runs on them.
#include "common/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>

#include "app/mdl_reader.h"
#include "support/molecule_view.h"

namespace qlmin::test {
namespace {

std::vector<Structure> readStructures(const std::filesystem::path& path) {
    std::ifstream file(path);
    // Without this a misspelt name would look like a file without molecules.
    if (!file) throw std::runtime_error("cannot open " + path.string());
    std::vector<Structure> structures;
    for (app::MdlReader reader(file); std::optional<Structure> next = reader.next();) {
        structures.push_back(std::move(*next));
    }
    return structures;
}

Vec3 positionOf(const app::Atom& atom) { return {atom.position[0], atom.position[1], atom.position[2]}; }
void place(app::Atom& atom, Vec3 position) { atom.position = {position.x, position.y, position.z}; }

// The amplitude limits each component, so the vector can be up to √3 times as long. Braces fix the
// order of the draws as x, y, z.
Vec3 randomVector(double amplitude, std::mt19937& random) {
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    return {uniform(random), uniform(random), uniform(random)};
}

// The first cross product makes y perpendicular to x, and the second completes a right-handed set.
// The result is therefore a proper rotation and cannot turn a molecule into its mirror image.
Mat3 randomRotation(std::mt19937& random) {
    Vec3 x = randomVector(1, random);
    Vec3 y = vecCross(x, randomVector(1, random));
    vecNormalize(x);
    vecNormalize(y);
    return {x, y, vecCross(x, y)};
}

}  // namespace

Structure molecule(const std::string& name) {
    return readStructures(QLMIN_SOURCE_DIR "/tests/molecules/" + name + ".sdf").at(0);
}

std::filesystem::path validationDirectory() {
    const char* directory = std::getenv("QLMIN_VALIDATION_DIR");
    // An unset variable becomes an empty path, which SKIP_WITHOUT_VALIDATION_DATA tests for.
    return directory != nullptr ? directory : "";
}

std::vector<Structure> validationMolecules(const std::string& fileName) {
    return readStructures(validationDirectory() / fileName);
}

// `order` must hold each atom index exactly once, since `newIndex` is its inverse and renumbers
// the bonds. With order {2, 0, 1}, old atom 2 becomes atom 0 and old atom 0 becomes atom 1, so a
// bond 0-2 turns into 1-0.
Structure reordered(const Structure& structure, std::span<const int> order) {
    Structure result = structure;
    std::vector<int> newIndex(order.size());
    for (int i = 0; i < std::ssize(order); ++i) {
        result.atoms[i] = structure.atoms[order[i]];
        newIndex[order[i]] = i;
    }
    for (app::Bond& bond : result.bonds) bond = {newIndex[bond.from], newIndex[bond.to], bond.type};
    return result;
}

Structure shuffled(const Structure& structure, std::mt19937& random) {
    std::vector<int> order(structure.atoms.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::shuffle(order, random);
    Structure result = reordered(structure, order);
    std::ranges::shuffle(result.bonds, random);
    return result;
}

Structure tumbled(Structure structure, std::mt19937& random) {
    const Mat3 rotation = randomRotation(random);
    const Vec3 shift = randomVector(5, random);
    // One rotation and one shift serve all atoms, which keeps every distance. jiggled() draws anew
    // for each atom and so distorts the molecule.
    for (app::Atom& atom : structure.atoms) place(atom, rotation * positionOf(atom) + shift);
    return structure;
}

Structure jiggled(Structure structure, double amplitude, std::mt19937& random) {
    for (app::Atom& atom : structure.atoms) place(atom, positionOf(atom) + randomVector(amplitude, random));
    return structure;
}

Structure waters(int count, double spacing) {
    std::mt19937 random(7);
    const Structure water = molecule("water");
    // The side of the smallest cube that holds `count` molecules. The small term keeps a root that
    // comes out a hair above a whole number from adding a layer: 27 must give 3, while 28 gives 4.
    const int side = static_cast<int>(std::ceil(std::cbrt(count) - 1e-9));
    Structure box;
    for (int k = 0; k < count; ++k) {
        const Structure one = tumbled(water, random);
        // Splits k into lattice indices, x running fastest. With side 3, k = 14 gives row 4
        // remainder 2, then layer 1 remainder 1, so the site is (2, 1, 1).
        const std::div_t row = std::div(k, side);
        const std::div_t layer = std::div(row.quot, side);
        const Vec3 site{1.0 * row.rem, 1.0 * layer.rem, 1.0 * layer.quot};
        for (app::Atom atom : one.atoms) {
            // Subtracting the first atom's position cancels the random shift of tumbled() and puts
            // that atom exactly on its site; only the turn remains.
            place(atom, positionOf(atom) - positionOf(one.atoms[0]) + spacing * site);
            box.atoms.push_back(atom);
        }
        // A water has three atoms, so molecule k starts at atom 3k.
        for (const app::Bond& bond : one.bonds) box.bonds.push_back({bond.from + 3 * k, bond.to + 3 * k, bond.type});
    }
    return box;
}

TestMolecule::TestMolecule(const Structure& structure, const std::string& keywords,
                           const std::vector<Constraint>& constraints, const std::vector<int>& frozenAtoms)
    : input_(structure), record_(app::makeRecord(structure, keywords, {static_cast<int>(constraints.size())})) {
    // A record that could not be made is left alone, and run() later returns its state.
    if (record_.state != QLMIN_SUCCESS) return;
    for (const Constraint& constraint : constraints) {
        // The library counts atoms from 1, and unused places stay 0: atoms {0, 4} become 1, 5, 0,
        // 0. A constraint may name at most four atoms. `movable`, below, is indexed from 0.
        std::array<int, 4> ids{};
        std::ranges::transform(constraint.atoms, ids.begin(), [](int atom) { return atom + 1; });
        setMmCons(get(), ids[0], ids[1], ids[2], ids[3], constraint.goal, constraint.type);
    }
    for (const int atom : frozenAtoms) get()->movable[atom] = Movable::Frozen;
}

int TestMolecule::run() {
    // The first failure wins: making the record, then the sanity check, then the run itself.
    const int state = record_.state != QLMIN_SUCCESS ? record_.state : checkMmSanity(get());
    if (state != QLMIN_SUCCESS) return state;
    return startMmMinimize(get(), QLMIN_RUN_PLAIN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::span<Vec3> TestMolecule::coordinates() const { return coordinatesOf(*get()); }

Structure TestMolecule::structure() const {
    // Starting from the input keeps name, bonds and fields; only the positions are replaced.
    Structure result = input_;
    for (std::size_t atom = 0; atom < result.atoms.size(); ++atom) place(result.atoms[atom], coordinates()[atom]);
    return result;
}

double singlePoint(const Structure& structure, const std::string& keywords) {
    TestMolecule subject(structure, keywords + " NOOPT NOSYMTRY");
    // EXPECT does not stop the caller, so after a failed run it still receives whatever energy the
    // record holds.
    EXPECT_EQ(subject.run(), QLMIN_SUCCESS) << structure.name << ": " << keywords;
    return subject->finalEnergy;
}

}  // namespace qlmin::test
