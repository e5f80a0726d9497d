// The codes that tell isomers apart.
#include <gmock/gmock.h>

#include "common/fixtures.h"
#include "typing/typed.h"

namespace qlmin::test {
namespace {

std::vector<int32_t> fingerprint(const Structure& structure) {
    const TestMolecule record(structure, "");
    // The -1 is no expected code, so an atom that the routine skips would show in the comparison.
    std::vector<int32_t> codes(record->nAtoms, -1);
    EXPECT_EQ(fingerPrintIsomer(record->nAtoms, record->bondTable, record->atomicNumbers, record->coords, codes.data()),
              0);
    return codes;
}

/// Atoms 0 and 1 on the x axis; 2 and 4 above them, 3 and 5 below. `flipped` turns the end at atom 1 over.
Structure planar(const std::array<int, 6>& elements, std::vector<app::Bond> bonds, bool flipped) {
    // Changing the sign swaps the sides of atoms 4 and 5, while 2 and 3 stay where they are.
    const double up = flipped ? -1 : 1;
    const std::array<std::array<double, 3>, 6> positions{
        {{0, 0, 0}, {1.4, 0, 0}, {-0.7, 1, 0}, {-0.7, -1, 0}, {2.1, up, 0}, {2.1, -up, 0}}};
    Structure structure{.bonds = std::move(bonds)};
    for (std::size_t atom = 0; atom < 6; ++atom) structure.atoms.push_back({elements[atom], positions[atom]});
    return structure;
}

TEST(Fingerprint, TellsEnantiomersApartHoweverTheyAreTurned) {
    Structure centre = star(6, 9, {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}});
    // With atom 1 left as fluorine, the centre now has four different neighbours, and its mirror
    // image cannot be turned back into it.
    centre.atoms[2].atomicNumber = 17;
    centre.atoms[3].atomicNumber = 35;
    centre.atoms[4].atomicNumber = 1;
    Structure mirrored = centre;
    // Negating one coordinate reverses the handedness and leaves all distances as they were.
    for (app::Atom& atom : mirrored.atoms) atom.position[0] *= -1;
    std::mt19937 random(1);
    for (int trial = 0; trial < 5; ++trial) {
        EXPECT_EQ(fingerprint(tumbled(centre, random))[0], 31);
        EXPECT_EQ(fingerprint(tumbled(mirrored, random))[0], 30);
    }
}

TEST(Fingerprint, TellsCisFromTrans) {
    // The fluorines are atoms 2 and 4. Unflipped, both lie above the double bond, which is cis and
    // gives 11 at both carbons; flipped, atom 4 lies below and both get 10.
    const auto alkene = [](bool flipped) {
        return fingerprint(planar({6, 6, 9, 1, 9, 1}, {{0, 1, 2}, {0, 2}, {0, 3}, {1, 4}, {1, 5}}, flipped));
    };
    EXPECT_THAT(alkene(false), testing::ElementsAre(11, 11, 1, 1, 1, 1));
    EXPECT_THAT(alkene(true), testing::ElementsAre(10, 10, 1, 1, 1, 1));

    const auto amide = [](bool flipped) {
        return fingerprint(planar({6, 7, 8, 1, 1, 9}, {{0, 1}, {0, 2, 2}, {0, 3}, {1, 4}, {1, 5}}, flipped));
    };
    // Oxygen lies above and the fluorine on nitrogen below, which gives 13 at carbon. Flipping
    // brings both to the same side and gives 12.
    EXPECT_THAT(amide(false), testing::ElementsAre(13, 15, 1, 1, 1, 1));
    EXPECT_EQ(amide(true)[0], 12);
}

TEST(Fingerprint, ClassifiesOtherCentres) {
    const Vec3 x{2, 0, 0}, y{0, 2, 0};
    Structure withLigandBond = star(78, 17, {x, y, -x});
    withLigandBond.bonds[2].type = QLMIN_BOND_LIGAND;
    // All ligands are alike, so the code of a flat four-coordinate centre tells which one faces
    // the first: the second gives 20, the third 21, the fourth 22. A fifth ligand gives 0. With
    // one of three bonds marked as a ligand bond the code is 6, the same as for the oxygen of
    // water.
    const std::vector<std::pair<Structure, int>> cases = {
        {star(78, 17, {x, -x, y, -y}), 20},
        {star(78, 17, {x, y, -x, -y}), 21},
        {star(78, 17, {x, y, -y, -x}), 22},
        {star(78, 17, {x, y, -x, -y, {0, 0, 2}}), 0},
        {withLigandBond, 6},
        {molecule("methane"), 32},
    };
    for (const auto& [structure, code] : cases) EXPECT_EQ(fingerprint(structure)[0], code);
    EXPECT_EQ(fingerprint(molecule("acetamide"))[1], 14);
}

}  // namespace
}  // namespace qlmin::test
