// The calls by which a host describes a molecule, in their order.
#include "app/record.h"

#include <algorithm>
#include <numeric>

#include "app/typing_hints.h"

namespace app {

int32_t setStructure(MmMolecule* molecule, const Structure& structure) {
    for (int32_t id = 0; const Atom& atom : structure.atoms) {
        const int32_t state = setMmAtom(molecule, ++id, atom.atomicNumber, "", 0, atom.position.data(), 0);
        if (state != QLMIN_SUCCESS) return state;
    }
    for (const Bond& bond : structure.bonds) {
        const int32_t state = setMmBond(molecule, bond.from + 1, bond.to + 1, bond.type);
        if (state != QLMIN_SUCCESS) return state;
    }
    std::ranges::copy(typingHints(structure), molecule->atomHints);
    return QLMIN_SUCCESS;
}

Record makeRecord(const Structure& structure, const std::string& keywords, Provisions provisions) {
    // The keywords wait for setMmKeys, which unlike createMmMolecule takes FFHINT= and fits the cycle limit to the
    // size of the molecule. Every text that is read divides the buffer by 100, so a second one must state it again.
    const bool constrained = provisions.maxConstraints > 0;
    const std::string laterKeywords = (constrained ? "BUFFER=10 " : "") + keywords;

    Record record;
    const auto nAtoms = static_cast<int32_t>(structure.atoms.size());
    record.molecule.reset(
        createMmMolecule(nAtoms, provisions.maxConstraints, constrained ? "CONSTRAIN" : "", &record.state));
    MmMolecule* molecule = record.molecule.get();
    if (record.state != QLMIN_SUCCESS) return record;
    if (provisions.propertyArchive) molecule->keyFlags |= QLMIN_KEY_PROPERTY_ARCHIVE;
    record.state = setStructure(molecule, structure);
    if (record.state == QLMIN_SUCCESS) record.state = setMmKeys(molecule, laterKeywords.c_str());
    if (record.state == QLMIN_SUCCESS) {
        cleanHints(nAtoms, molecule->atomHints, molecule->atomLabels, molecule->labelWidth, molecule->hintTable,
                   molecule->hintCount);
    }
    return record;
}

void takeCoordinates(Structure& structure, const MmMolecule& molecule) {
    const double* xyz = molecule.coords;
    for (Atom& atom : structure.atoms) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double* row = molecule.orientation + 3 * axis;
            atom.position[axis] = std::inner_product(xyz, xyz + 3, row, molecule.translation[axis]);
        }
        xyz += 3;
    }
}

}  // namespace app
