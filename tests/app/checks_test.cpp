// What the program warns of before it runs a molecule.
#include "app/checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

/// The molecule without its hydrogens, and the number of atoms that carried one.
std::pair<Structure, int> stripped(const Structure& structure) {
    std::vector<int> newIndex(structure.atoms.size(), -1);
    Structure heavy{structure.name};
    for (std::size_t atom = 0; atom < structure.atoms.size(); ++atom) {
        if (structure.atoms[atom].atomicNumber == 1) continue;
        newIndex[atom] = static_cast<int>(heavy.atoms.size());
        heavy.atoms.push_back(structure.atoms[atom]);
    }
    std::set<int> bearers;
    for (const app::Bond& bond : structure.bonds) {
        const int from = newIndex[bond.from], to = newIndex[bond.to];
        if (from >= 0 && to >= 0) {
            heavy.bonds.push_back({from, to, bond.type});
        } else if (from >= 0 || to >= 0) {
            bearers.insert(std::max(from, to));
        }
    }
    return {heavy, static_cast<int>(bearers.size())};
}

/// A whole molecule raises no alarm, and one without its hydrogens always does. An atom above its lowest valence, as
/// the phosphorus of a phosphinate, can lose a hydrogen unseen.
void expectFoundAlone(const Structure& whole) {
    EXPECT_EQ(app::atomsShortOfBonds(whole), 0) << whole.name;
    const auto [heavy, nBearers] = stripped(whole);
    if (nBearers == 0) return;
    EXPECT_GT(app::atomsShortOfBonds(heavy), 0) << whole.name;
    EXPECT_LE(app::atomsShortOfBonds(heavy), nBearers) << whole.name;
}

TEST(Checks, NoticesLostHydrogensAndNothingElse) {
    int nChecked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QLMIN_SOURCE_DIR "/tests/molecules")) {
        if (entry.path().extension() != ".sdf") continue;
        expectFoundAlone(molecule(entry.path().stem().string()));
        ++nChecked;
    }
    EXPECT_GT(nChecked, 0);
}

TEST(Checks, NoticesLostHydrogensInTheReferenceFiles) {
    SKIP_WITHOUT_VALIDATION_DATA();
    for (const char* file :
         {"mmff94_dative.sdf", "mmff94_hypervalent.sdf", "druglike.sdf", "peptides.sdf", "kinase.sdf"}) {
        for (const Structure& whole : validationMolecules(file)) expectFoundAlone(whole);
    }
}

}  // namespace
}  // namespace qlmin::test
