// Which coordinates are optimised, and how the others follow from them.
//
// A variable vector has one Vec3 per entry of `crdMap`; the first `nVariableAtoms` of them are the variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

enum class CoordClass : uint8_t {
    Frozen = 0,
    Free = 1,
    Terminal = 2,  ///< moves on a sphere about its only neighbour, the anchor
    RigidGroup = 3,
    SymmetryUnique = 5,
    SymmetryImage = 6,
    CentredLigandPoint = 8,
};

struct CrdMapEntry {
    CoordClass coordClass;
    int atom;
    int anchorEntry = -1;  ///< of a terminal atom
};

struct AtomCoordClass {
    CoordClass coordClass;
    int partner;  ///< the anchor, rigid group or ligand point
    int index;    ///< the atom's entry
};

/// Bits of `fixedComponents`.
constexpr uint8_t axisBit(int axis) { return static_cast<uint8_t>(1U << axis); }

struct VariableMap {
    int nVariableAtoms = 0;
    CountedVector<CrdMapEntry> crdMap;  ///< one per atom: terminal atoms, the other variable atoms, then the rest
    CountedVector<AtomCoordClass> coordClasses;
    CountedVector<Vec3> fullCoords;  ///< every atom, in atom order, as last expanded

    // Under a point group every variable atom is symmetry-unique, and these are indexed by its entry.
    bool symmetryUsed = false;
    int uniqueAtomCount = 0;
    int symGroupOrder = 1;
    CountedVector<Mat3> symOps;
    CountedVector<int> symImageMap;          ///< per entry and operation: an image not met before, or -1
    CountedVector<double> symWeights;        ///< the size of the atom's orbit
    CountedVector<uint8_t> fixedComponents;  ///< the coordinates that its site holds at 0
    CountedVector<Mat3> siteProjectors;      ///< onto its site, which may be an oblique line or plane

    int nVariables() const { return 3 * nVariableAtoms; }
    std::span<const CrdMapEntry> variableEntries() const { return std::span(crdMap).first(nVariableAtoms); }
    std::span<const int> imagesOf(int entry) const {
        return std::span(symImageMap).subspan(static_cast<std::size_t>(entry) * symGroupOrder, symGroupOrder);
    }
};

/// Calls visit(image, operation) for the other atoms in the orbit of a variable entry.
template <class Visit>
void forEachImage(const VariableMap& map, int entry, Visit&& visit) {
    const auto images = map.imagesOf(entry);
    for (int k = 0; k < map.symGroupOrder; ++k) {
        if (images[k] >= 0) visit(images[k], map.symOps[k]);
    }
}

}  // namespace qlmin
