/*
 * Puts a molecule into the frame it is calculated in, has the symmetry library name its point
 * group, and makes the atoms obey that group. The results all live in the molecule: the group's
 * name and orders, its operations, the images of the atoms and the unique atoms. The symmetry
 * arrays must be allocated before determinePointGroup, and imposePointGroup works from the group
 * recorded there. A group that cannot be determined is turned off and the run goes on, whereas
 * running out of memory throws std::bad_alloc.
 */
#include "host/working_frame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/context_setup.h"
#include "minimizer/rigid_motion.h"
#include "support/allocation.h"
#include "support/key_flags.h"
#include "support/lapack.h"
#include "support/messages.h"
#include "support/molecule_view.h"
#include "symmetry/qlsym.h"

namespace qlmin {
namespace {

// The library's names have three characters and no terminator; it takes this length by value as
// the last argument, the way Fortran passes the length of a string.
constexpr int nameLength = 3;
constexpr double exactTolerance = 1e-5;

/// One line of the search's report.
struct SearchLine {
    GroupName name{};
    int32_t nOps = 0, nUnique = 0, dof = 0;
    double averageMove = 0, largestMove = 0;
};

void printSearchLine(const char* title, const SearchLine& line) {
    mmPrintf("%-26s%3s [%2d]   %3d   %3d  %8.6f %8.6f\n", title, line.name.data(), line.nOps, line.nUnique, line.dof,
             line.averageMove, line.largestMove);
}

bool isHighestOfItsKind(std::string_view name) {
    return name.starts_with("Oh") || name.starts_with("Ih") || name.starts_with('T');
}

/// To carry on without symmetry would pass a different calculation off as the one that was asked for.
void throwIfOutOfMemory(int32_t status) {
    if (status == SymStatus::OutOfMemory) throw std::bad_alloc();
}

// The library reads the copy in symCoords and writes to coords, so the copy comes first. The
// rotation is multiplied into orientation, which accumulates the turns of successive calls. An
// empty group name is left for the caller to test.
void orientMolecule(MmMolecule& molecule, double tolerance) {
    std::ranges::copy(coordinatesOf(molecule), asVectors(molecule.symCoords, molecule.nAtoms).begin());
    std::array<double, 9> rotation{};
    const int32_t one = 1;
    int32_t flag = 0;
    symtry_(&molecule.nAtoms, molecule.atomicNumbers, molecule.symCoords, molecule.pointGroup, &molecule.symAxisOrder,
            molecule.coords, rotation.data(), &molecule.symGroupOrder, molecule.symImages, molecule.symOps, &tolerance,
            &one, &flag, nameLength);
    throwIfOutOfMemory(flag);
    molecule.pointGroup[nameLength] = '\0';
    multiplyInPlace(molecule.orientation, rotation);
}

// The squares are compared, so the limit is 0.1 Å: atoms 0.05 Å apart give 0.0025 and overlap. The
// time grows with the square of the number of atoms.
bool hasOverlappingAtoms(std::span<const Vec3> xyz) {
    constexpr double closestSquared = 0.01;  // Å²
    for (std::size_t i = 0; i < xyz.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (squaredLength(xyz[i] - xyz[j]) < closestSquared) return true;
        }
    }
    return false;
}

// The default group is C1 with both orders 1, so imposePointGroup then returns at its first test.
void giveUpSymmetry(MmMolecule& molecule) {
    if (isPrinting(molecule)) mmPrintf(" Problems determining symmetry, turning symmetry off\n");
    molecule.keyFlags |= KeyFlag::NoSymmetry;
    molecule.resultFlags |= ResultFlag::SymmetryOff;
    setPointGroup(molecule, {});
}

State findUniqueAtoms(MmMolecule& molecule) {
    int32_t status = 0;
    mmnumdof_(&molecule.nAtoms, &molecule.symGroupOrder, molecule.pointGroup, &molecule.symAxisOrder, &molecule.symDof,
              &molecule.uniqueAtomCount, molecule.uniqueAtoms, molecule.symImages, molecule.symAtomMap, &status,
              nameLength);
    throwIfOutOfMemory(status);
    if (status != SymStatus::Success) {
        mmPrintf("WARNING: Symmetry problems determining unique atoms\n");
        molecule.resultFlags |= ResultFlag::SymmetryOff;
    }
    return State{status};
}

// Needs the unique atoms and the atom map, so findUniqueAtoms has to run first.
void tidy(MmMolecule& molecule, double tolerance) {
    if (!(molecule.keyFlags & (KeyFlag::Opt | KeyFlag::Second))) return;
    throwIfOutOfMemory(tidysym_(&molecule.nAtoms, &molecule.uniqueAtomCount, molecule.uniqueAtoms,
                                &molecule.symGroupOrder, molecule.symImages, molecule.symOps, molecule.symAtomMap,
                                molecule.coords, &tolerance));
}

/// Symmetrising may have revealed, or hidden, operations that a tight tolerance sees.
State confirmPointGroup(MmMolecule& molecule) {
    // Copied now, because orientMolecule overwrites the group in the molecule.
    const NamedGroup before = pointGroupOf(molecule);
    orientMolecule(molecule, exactTolerance);
    if (molecule.pointGroup[0] == '\0') {
        giveUpSymmetry(molecule);
        return State::Success;
    }
    const NamedGroup after = pointGroupOf(molecule);
    // The comparison by sameAs leaves out the group order, hence the second test. An order going
    // from 2 to 4 is reported as an increase, from 4 to 2 as a change.
    if (molecule.printLevel > 1 && (!after.sameAs(before) || after.groupOrder != before.groupOrder)) {
        mmPrintf(" %s. from %s,%d to %s,%d\n",
                 after.groupOrder > before.groupOrder ? "Increasing symmetry" : "High Tolerance Symmetry Changed",
                 before.name.data(), before.axisOrder, after.name.data(), after.axisOrder);
    }
    // The new orientation has refilled the images, so the earlier list of unique atoms no longer
    // belongs to them.
    if (const State state = findUniqueAtoms(molecule); failed(state)) return state;
    tidy(molecule, exactTolerance);
    return State::Success;
}

}  // namespace

NamedGroup pointGroupOf(const MmMolecule& molecule) {
    NamedGroup group{{}, molecule.symAxisOrder, molecule.symGroupOrder};
    // The fourth character stays zero from the empty braces above and ends the string.
    std::memcpy(group.name.data(), molecule.pointGroup, nameLength);
    return group;
}

void setPointGroup(MmMolecule& molecule, const NamedGroup& group) {
    std::memcpy(molecule.pointGroup, group.name.data(), group.name.size());
    molecule.symAxisOrder = group.axisOrder;
    molecule.symGroupOrder = group.groupOrder;
}

// Works on a copy, since the library reads the molecule's own name again and needs its own
// spelling there.
GroupName printableName(const NamedGroup& group) {
    GroupName name = group.name;
    prettygroup_(name.data(), group.axisOrder);
    return name;
}

void centreMolecule(MmMolecule& molecule) {
    // The centroid is measured in the working frame, and `translation` belongs to the input frame.
    asVector(molecule.translation) += asMatrix(molecule.orientation) * centerCoordinates(coordinatesOf(molecule));
}

void searchHigherSymmetry(MmMolecule& molecule) {
    constexpr int maxPasses = 6;
    mmPrintf("Searching for symmetry.\n");
    CountedVector<Vec3> improved(molecule.nAtoms);
    // Each pass starts from the coordinates that the previous one improved.
    for (int pass = 0; pass < maxPasses; ++pass) {
        SearchLine before;
        SearchLine after;
        const bool found =
            symsearch_(molecule.nAtoms, molecule.atomicNumbers, molecule.coords, before.name.data(), &before.nOps,
                       &before.nUnique, &before.dof, asDoubles(improved).data(), after.name.data(), &after.nOps,
                       &after.nUnique, &after.dof, &after.averageMove, &after.largestMove) != 0;
        // Even C1 has the identity, so a count of zero can only mean that the search did not run;
        // it is taken as a lack of memory.
        if (after.nOps == 0) throw std::bad_alloc();
        if (pass == 0) {
            mmPrintf("                              Symm. Unique          Atoms Moved\n");
            mmPrintf("                               Ops   atoms  DOF  %-8s %-8s\n", "average", "maximum");
            printSearchLine("Original Symmetry:", before);
        }
        if (!found) return;
        printSearchLine("Symmetry Improvement to :", after);
        std::ranges::copy(improved, coordinatesOf(molecule).begin());
        if (isHighestOfItsKind(after.name.data())) return;
    }
}

void allocateSymmetryArrays(MmMolecule& molecule) {
    constexpr std::size_t room = maxSymOps + 1;
    // Widened before the products are formed: from 46,341 atoms on, n * n no longer fits in 32
    // bits.
    const auto n = static_cast<std::size_t>(molecule.nAtoms);
    molecule.symCoords = countedArray<double>(3 * n);
    molecule.symOps = countedArray<double>(9 * room);
    molecule.symAtomMap = countedArray<int32_t>(n * n);
    molecule.symImages = countedArray<int32_t>(room * n);
    molecule.uniqueAtoms = countedArray<int32_t>(n);
}

void determinePointGroup(MmMolecule& molecule) {
    molecule.symAxisOrder = 0;
    centreMolecule(molecule);
    orientMolecule(molecule, molecule.keySettings.tolSym);
    const bool overlapping = hasOverlappingAtoms(coordinatesOf(molecule));
    if (overlapping && isPrinting(molecule)) mmPrintf(" Atoms too close together\n");
    // The molecule stays centred and turned even when symmetry is given up, and its orientation
    // and translation still describe that.
    if (overlapping || molecule.pointGroup[0] == '\0') giveUpSymmetry(molecule);
}

State imposePointGroup(MmMolecule& molecule, bool groupChanged) {
    if (pointGroupOf(molecule).isTrivial()) return State::Success;
    if (const State state = findUniqueAtoms(molecule); failed(state)) return state;
    const bool newContext = needsNewContext(molecule);
    // With tolSym at 0.01, a new group is tidied within 0.005, and only a new context has it
    // confirmed at the tight tolerance. An unchanged group in a living context just has its unique
    // atoms listed again.
    if (groupChanged || newContext) tidy(molecule, molecule.keySettings.tolSym / 2);
    return newContext ? confirmPointGroup(molecule) : State::Success;
}

}  // namespace qlmin
