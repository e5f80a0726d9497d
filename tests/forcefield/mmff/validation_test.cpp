// The published MMFF94 and MMFF94s validation suites: types, charges and energies, whatever the notation or atom order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>

#include "common/fixtures.h"
#include "context/ff_context.h"

namespace qlmin::test {
namespace {

// Runs every molecule of a validation suite in its file order and in two shuffled orders, and
// compares each result with the reference row of the same name. readReferences() loads the rows,
// and compare() does one run, maps its atoms back to file order and checks types, charges and
// energy. The worst deviations gather in one LargestErrors across the suite and are printed at the
// end.
constexpr double chargeTolerance = 0.001;
constexpr double energyTolerance = 0.01;

// Both lists follow the atom order of the structure file, whatever order a run uses.
struct Reference {
    double total = 0;
    std::vector<int> types;
    std::vector<double> charges;
};

template <class Number>
std::vector<Number> commaSeparated(std::string text) {
    // Extraction skips blanks but stops at a comma, so "1,5,5" has to become "1 5 5" first. The
    // text is taken by value to allow this.
    std::ranges::replace(text, ',', ' ');
    std::istringstream numbers(text);
    return {std::istream_iterator<Number>(numbers), {}};
}

std::map<std::string, Reference> readReferences(const std::string& fileName) {
    std::ifstream file(validationDirectory() / fileName);
    std::string heading;
    std::getline(file, heading);

    std::map<std::string, Reference> references;
    std::string name, types, charges;
    for (double total = 0; file >> name >> total;) {
        // The seven energy components are read only to reach the columns behind them.
        for (std::array<double, 7> components{}; double& component : components) file >> component;
        file >> types >> charges;
        references[name] = {total, commaSeparated<int>(types), commaSeparated<double>(charges)};
    }
    return references;
}

struct LargestErrors {
    double energy = 0, charge = 0;
};

/// Runs the structure with its atoms in the given order.
void compare(const Structure& structure, std::span<const int> order, const std::string& forceField,
             const Reference& reference, LargestErrors& largest) {
    TestMolecule subject(reordered(structure, order), forceField + " LONGVDW MMFF_CN_TORSION_FIX NOOPT NOSYMTRY");
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    const FFContext& ctx = subject.context();
    ASSERT_EQ(ctx.forceField(), ForceField::Mmff94);

    std::vector<int> types(order.size());
    double chargeError = 0;
    for (std::size_t atom = 0; atom < order.size(); ++atom) {
        // Atom number `atom` of this run is atom order[atom] of the file. With the order {2, 0,
        // 1}, the first atom's type goes to types[2] and its charge is compared with charges[2].
        types[order[atom]] = ctx.typing.atomTypes[atom];
        chargeError = std::max(chargeError, std::abs(ctx.nonbonded.charges[atom] - reference.charges[order[atom]]));
    }
    // A wrong type ends this comparison before its errors enter the maxima, but the caller goes on
    // with the next order.
    ASSERT_EQ(types, reference.types);
    EXPECT_LE(chargeError, chargeTolerance);
    EXPECT_NEAR(subject->finalEnergy, reference.total, energyTolerance);
    largest.charge = std::max(largest.charge, chargeError);
    largest.energy = std::max(largest.energy, std::abs(subject->finalEnergy - reference.total));
}

// The two names also form the file names. Both notations of a force field share one reference
// table, so the notation must not change a result.
struct Suite {
    std::string forceField, notation;
    std::size_t leastSize;
};

class MmffValidation : public testing::TestWithParam<Suite> {};

TEST_P(MmffValidation, GivesThePublishedTypesChargesAndEnergiesInAnyAtomOrder) {
    SKIP_WITHOUT_VALIDATION_DATA();
    constexpr int nShuffles = 2;
    const Suite& suite = GetParam();
    const std::map<std::string, Reference> references = readReferences(suite.forceField + ".tsv");
    std::vector<Structure> structures = validationMolecules(suite.forceField + "_" + suite.notation + ".sdf");
    ASSERT_GE(structures.size(), suite.leastSize);

    // The fixed seed makes the shuffles repeatable from one run to the next.
    std::mt19937 random(1996);
    LargestErrors largest;
    for (Structure& structure : structures) {
        std::vector<int> order(structure.atoms.size());
        std::iota(order.begin(), order.end(), 0);
        // Shuffling comes after the comparison, so pass 0 uses the file's own order and each
        // molecule runs three times.
        for (int shuffle = 0; shuffle <= nShuffles; ++shuffle) {
            SCOPED_TRACE(structure.name + ", shuffle " + std::to_string(shuffle));
            compare(structure, order, suite.forceField, references.at(structure.name), largest);
            std::ranges::shuffle(order, random);
            // Bonds name their atoms by file index and `order` leaves structure.atoms alone, so
            // the bond list can be permuted freely.
            std::ranges::shuffle(structure.bonds, random);
        }
    }
    std::cout << structures.size() << " molecules; largest errors " << largest.energy << " kcal/mol, " << largest.charge
              << " e\n";
}

INSTANTIATE_TEST_SUITE_P(Suites, MmffValidation,
                         testing::Values(Suite{"mmff94", "dative", 501}, Suite{"mmff94", "hypervalent", 501},
                                         Suite{"mmff94s", "dative", 184}, Suite{"mmff94s", "hypervalent", 184}),
                         [](const auto& suite) { return suite.param.forceField + "_" + suite.param.notation; });

}  // namespace
}  // namespace qlmin::test
