// The life of a molecule record: making it, filling it and freeing it.
#include "host/molecule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "context/ff_context.h"
#include "minimizer/progress.h"
#include "support/allocation.h"
#include "support/bond_table.h"
#include "support/elements.h"
#include "support/hints.h"
#include "support/key_flags.h"
#include "support/molecule_view.h"
#include "support/nonbonded_ranges.h"
#include "support/number_format.h"
#include "support/pair_list.h"
#include "support/text.h"

namespace qlmin {
namespace {

// init_FF copies this whole into a new record. `buffer` is a percentage here, and init_FF turns it
// into a fraction before it derives the ranges.
constexpr KeySettings defaultKeySettings{
    .tolB = 0.0005,
    .tolSym = 0.008,
    .defaultCycles = 250,
    .Mtype = 7,
    .pcgLevel = 6,
    .maxSymAtoms = 75,
    .touch = 1.2,
    .near = 8.5,
    .far = 12.0,
    .buffer = 10.0,
    .vdw = 7.0,
    .vdw2 = 9.5,
    .farElect = noChargeCutoff,
    .farElect2 = 2 * noChargeCutoff,
    .gridStep = 5.0,
    .gridAlpha = 0.5,
    .aromOopSum = 5.0,
    .printInterval = 10,
    .dynStep = 0.001,
    .dynTemp = 300,
    .wallSigma = 0.1,
    .wallEps = 0.12,
    .tsoptValue = 0.5,
};

constexpr int hostLabelWidth = 32;
// The narrower rows belong to labels that ensureLabels makes later; a record from createMmMolecule
// starts with the wide ones. Code that walks the labels has to step by `labelWidth`, not by either
// constant.
constexpr int defaultLabelWidth = 8;
// Outweighs the 250 default cycles from 42 atoms on, as 6 * 42 = 252.
constexpr int cyclesPerAtom = 6;
constexpr int builderCycleFactor = 9;

// ---- Making ----------------------------------------------------------------------------------------------------

int64_t atomCapacity(int64_t requested, uint32_t keyFlags2) {
    const bool addsHydrogens = (keyFlags2 & KeyFlag2::AddHMask) != 0;
    // Room for hydrogens to be added: 10 requested atoms give 10 * 5 / 2 + 11 = 36. A negative
    // request passes through unchanged, so that allocateAtomArrays can refuse it.
    return addsHydrogens && requested >= 0 ? requested * 5 / 2 + 11 : requested;
}

// Each array is stored on the record as soon as it exists, so after a throw half-way
// freeMmMolecule can still release the earlier ones.
void allocateAtomArrays(MmMolecule& molecule, int64_t capacity) {
    if (capacity < 0 || capacity > maxPairListAtoms) throw std::length_error("atom capacity");
    const auto n = static_cast<std::size_t>(capacity);
    molecule.labelWidth = hostLabelWidth;
    molecule.coords = uncountedArray<double>(3 * n);
    molecule.atomHints = uncountedArray<int32_t>(n);
    molecule.atomicNumbers = uncountedArray<int32_t>(n);
    molecule.bondTable = mallocBondTable(static_cast<int32_t>(n), 4, 2.0F);
    // The bond table reports failure by null, unlike the other arrays here, so it is turned into
    // the exception that the guard in setUpRecord expects.
    if (molecule.bondTable == nullptr) throw std::bad_alloc();
    molecule.movable = uncountedArray<int32_t>(n);
    molecule.atomLabels = uncountedArray<char>((n + 1) * hostLabelWidth);

    molecule.bondTableSize = BondTable(molecule.bondTable).size();
    std::fill_n(molecule.atomHints, n, noHint);
    // Marks gaps in the numbering: if the host sets ids 1 and 3, `nAtoms` is 3 and atom 2 still
    // holds this value, which hasSoundAtoms reports.
    std::fill_n(molecule.atomicNumbers, n, neverSet);
    std::fill_n(molecule.movable, n, Movable::Free);
}

// Relies on the key flags, so the keywords must have been read. Without a keyword that asks for
// constraints, the capacity is ignored, even a negative one.
void allocateConstraints(MmMolecule& molecule, int capacity) {
    if (!(molecule.keyFlags & KeyFlag::Constrain) && modeOf(molecule.keyFlags) != Mode::Thaw) return;
    if (capacity < 0) throw std::length_error("constraint capacity");
    if (capacity > 0) {
        molecule.constraints = uncountedArray<MmConstraint>(capacity);
        molecule.maxConstraints = capacity;
        return;
    }
    if (isPrinting(molecule)) mmPrintf("CONSTRAINT keyword encountered but no data found- ignoring\n");
    // With the flag gone, checkMmSanity no longer looks at the constraint list, unless the mode is
    // Thaw.
    molecule.keyFlags &= ~KeyFlag::Constrain;
}

// The order matters: init_FF wipes the record, the keywords then set the flags, and those flags
// decide the atom capacity and whether constraints get room. A keyword error does not stop the
// allocation; it is returned at the end, and lack of memory takes precedence over it.
State setUpRecord(MmMolecule& molecule, int maxAtoms, int maxConstraints, const char* keywords) {
    init_FF(&molecule);
    const bool hasKeywords = keywords != nullptr && *keywords != '\0';
    const State keywordState = hasKeywords ? State{initKeys(keywords, &molecule)} : State::Success;
    const int64_t capacity = atomCapacity(maxAtoms, molecule.keyFlags2);
    if (failed(guardAllocation("Unable to allocate memory (1)\n", [&] { allocateAtomArrays(molecule, capacity); })) ||
        failed(guardAllocation("Unable to allocate memory (constraints)\n",
                               [&] { allocateConstraints(molecule, maxConstraints); }))) {
        return State::OutOfMemory;
    }
    // Set last, so after a failed allocation it is still 0 and setMmAtom refuses every id.
    molecule.maxAtoms = static_cast<int32_t>(capacity);
    return keywordState;
}

// ---- Filling ---------------------------------------------------------------------------------------------------

int writeDefaultLabel(std::span<char> buffer, int atomicNumber, int id) {
    // For example "C3" for atomic number 6 and id 3. The length returned leaves out the
    // terminator.
    return formatInto(buffer, "%s%d", elementSymbol(atomicNumber), id);
}

std::span<char> labelRow(const MmMolecule& molecule, int atom) {
    // A record without labels gives an empty row, which setLabel takes as nothing to do.
    if (molecule.atomLabels == nullptr || molecule.labelWidth <= 0) return {};
    const auto width = static_cast<std::size_t>(molecule.labelWidth);
    return {molecule.atomLabels + atom * width, width};
}

/// A null label keeps the one that the atom has, if any.
void setLabel(MmMolecule& molecule, int atom, const char* label) {
    const std::span<char> row = labelRow(molecule, atom);
    if (row.empty() || (label == nullptr && row[0] != '\0' && row[0] != ' ')) return;
    // One character of the row is kept for the terminator. The text is taken before the row is
    // cleared, so a label that points into this same row survives.
    const ShortText given = abbreviateLabel(label != nullptr ? label : "", molecule.labelWidth - 1);
    std::ranges::fill(row, '\0');
    // An empty label ends up as the default one, which is built from the stored atomic number.
    // setMmAtom must therefore store that number before it comes here.
    if (given[0] == '\0') {
        writeDefaultLabel(row, molecule.atomicNumbers[atom], atom + 1);
    } else {
        formatInto(row, "%s", given.data());
    }
}

bool hasRoomForAtom(const MmMolecule& molecule, int id) {
    if (id > 0 && id <= molecule.maxAtoms) return true;
    if (isPrinting(molecule) && id > 0) mmPrintf("Atom count exceeded %d >= %d \n", id, molecule.nAtoms);
    if (isPrinting(molecule) && id <= 0) mmPrintf("bad atom id %d\n", id);
    return false;
}

int32_t kindFromAtoms(int c, int d) {
    // An id of 0 means that the place is unused, and the last place is tested first: ids 4, 5, 6,
    // 0 make an angle, and 4, 5, 0, 0 a distance.
    return d != 0 ? QLMIN_CONS_DIHEDRAL : c != 0 ? QLMIN_CONS_ANGLE : QLMIN_CONS_DISTANCE;
}

/// Brings a goal within one turn into (-180, 180], and makes the two planar values exact.
double normalisedDihedral(double goal) {
    // The margins catch values that rounding has put next to a limit. -180 becomes 180, 200
    // becomes -160, 180.003 is not turned but becomes exactly 180, and 359.997 turns to -0.003 and
    // then 0.
    if (goal <= -179.9999) {
        goal += 360;
    } else if (goal >= 180.005) {
        goal -= 360;
    }
    if (goal > 179.995 && goal < 180.005) return 180;
    return std::abs(goal) < 0.005 ? 0 : goal;
}

struct KeywordResult {
    int32_t state;
    int32_t cycles;  ///< 0 without a cycle keyword
};

enum class Hints { Ignore, Keep };

// Changes the settings, flags and ranges in place, but hands the cycle count back, because
// initKeys and setMmKeys weigh it against different defaults. With Hints::Ignore the reader gets
// no table to put hints in.
KeywordResult readKeysInto(MmMolecule& molecule, const char* text, Hints hints) {
    int32_t cycles = 0;
    const int32_t state =
        readKeys(text, &molecule.keySettings, &molecule.keyFlags, &molecule.keyFlags2, &molecule.nonbondedRanges,
                 &molecule.keySettings.initialE, &cycles, hints == Hints::Keep ? &molecule.hintTable : nullptr,
                 &molecule.hintCount, &molecule.hintCapacity);
    return {state, cycles};
}

}  // namespace

State ensureLabels(MmMolecule& molecule) {
    if (!isPrinting(molecule) || molecule.atomLabels != nullptr) return State::Success;
    return guardAllocation("Not able to make labels\n", [&] {
        // A row for every atom that may yet be set.
        const std::size_t size = (std::max(molecule.maxAtoms, molecule.nAtoms) + std::size_t{1}) * defaultLabelWidth;
        molecule.atomLabels = countedArray<char>(size);
        molecule.labelWidth = defaultLabelWidth;
        // Rows beyond `nAtoms` stay empty, and an empty row is what makes setLabel write a default
        // when such an atom is set without a label.
        std::fill_n(molecule.atomLabels, size, '\0');
        ::makeDefaultLabels(molecule.atomLabels, molecule.labelWidth, molecule.nAtoms, molecule.atomicNumbers);
    });
}

void freeSymmetryArrays(MmMolecule& molecule) {
    freeAndClear(molecule.symCoords);
    freeAndClear(molecule.symOps);
    freeAndClear(molecule.symImages);
    freeAndClear(molecule.uniqueAtoms);
    freeAndClear(molecule.symAtomMap);
}

}  // namespace qlmin

using namespace qlmin;

// The record is returned even when its set-up failed, and the caller has to free it then too; null
// comes back only if the record itself got no memory. `createStatus` keeps the failure for
// validateStructure to find later, whether or not the caller passed `status`.
MmMolecule* createMmMolecule(int32_t maxAtoms, int32_t maxConstraints, const char* keywords, int32_t* status) {
    auto* molecule = static_cast<MmMolecule*>(std::malloc(sizeof(MmMolecule)));
    State state = State::OutOfMemory;
    if (molecule != nullptr) {
        state = setUpRecord(*molecule, maxAtoms, maxConstraints, keywords);
        molecule->createStatus = code(state);
    }
    if (status != nullptr) *status = code(state);
    return molecule;
}

// Overwrites every pointer with zero bytes without freeing anything, so a record that owns arrays
// would lose them.
MmMolecule* init_FF(MmMolecule* molecule) {
    std::memset(molecule, 0, sizeof(MmMolecule));
    molecule->keySettings = defaultKeySettings;
    molecule->needsSetup = 1;
    molecule->maxCycles = defaultKeySettings.defaultCycles;
    molecule->nShake = -1;
    // The scaling is done on a copy, so `keySettings` keeps the percentage while the ranges are
    // derived from the fraction.
    KeySettings asRead = defaultKeySettings;
    asRead.buffer *= fractionPerPercent;
    deriveRanges(asRead, molecule->nonbondedRanges);
    // The diagonal of a 3 x 3 identity matrix stored as nine numbers.
    molecule->orientation[0] = molecule->orientation[4] = molecule->orientation[8] = 1;
    return molecule;
}

// Ids count from 1. All checks come before the first write, so a refused atom leaves the record as
// it was.
int32_t setMmAtom(MmMolecule* molecule, int32_t id, int32_t atomicNumber, const char* label, int32_t /*ignored*/,
                  const double* xyz, int32_t moveFlag) {
    enum MoveFlag { Unchanged = 0, Freeze = 1 };
    if (!hasRoomForAtom(*molecule, id) || !isSoundAtom(id, atomicNumber, xyz)) return code(State::BadInput);
    const int atom = id - 1;
    // The Hessian stays, for the host may hold it; a set-up for the grown molecule replaces it.
    molecule->nAtoms = std::max(molecule->nAtoms, id);
    // Moving an atom without changing its element raises no set-up. An atom set for the first time
    // differs from the `neverSet` mark and does.
    if (molecule->atomicNumbers[atom] != atomicNumber) molecule->needsSetup = 1;
    molecule->atomicNumbers[atom] = atomicNumber;
    coordinatesOf(*molecule)[atom] = {xyz[0], xyz[1], xyz[2]};
    if (moveFlag != Unchanged) molecule->movable[atom] = moveFlag == Freeze ? Movable::Frozen : moveFlag;
    setLabel(*molecule, atom, label);
    return code(State::Success);
}

int32_t setMmBond(MmMolecule* molecule, int32_t i, int32_t j, int32_t bondType) {
    // A ligand bond reads the same as no bond, so it always counts as new.
    const BondTable bonds(molecule->bondTable);
    // Has to be asked before ADD_BONDTYPE, for afterwards the table would hold the bond in any
    // case. The row is tested before it is read, and `i` is widened first so that subtracting 1
    // cannot overflow.
    const bool known = molecule->bondTable != nullptr && bonds.holds(int64_t{i} - 1) && j > 0 &&
                       bondType != BondType::Ligand && bonds.asGiven().getBondType(i - 1, j - 1) == bondType;
    const int32_t state = ADD_BONDTYPE(molecule->bondTable, &i, &j, &bondType);
    if (!failed(State{state}) && !known) molecule->needsSetup = 1;
    return state;
}

int32_t resetMmCons(MmMolecule* molecule, int32_t count) {
    molecule->keySettings.thawCount = 0;
    molecule->nThawConstraints = 0;
    // The count is also the slot that setMmCons fills next, so 0 drops the list and a smaller
    // count cuts it short.
    return molecule->nConstraints = count;
}

// Returns 1 whether or not the constraint was stored. The ids are compared with the present
// `nAtoms`, so the atoms must be set first; a bad one leaves -1 in the first place, which
// namesKnownAtoms refuses later.
int32_t setMmCons(MmMolecule* molecule, int32_t a, int32_t b, int32_t c, int32_t d, double goal, int32_t type) {
    const int slot = molecule->nConstraints;
    if (molecule->constraints == nullptr || slot < 0 || slot >= molecule->maxConstraints) {
        mmPrintf("  Too many constraints.  Badly formed input\n");
        return 1;
    }
    MmConstraint constraint{type > 0 ? type : kindFromAtoms(c, d), {a, b, c, d}, goal, 0};
    if (kindOf(constraint) == ConstraintKind::Dihedral) constraint.goal = normalisedDihedral(goal);
    // This call cannot report a failure, so it marks the slot for checkMmSanity to find.
    if (!namesKnownAtoms(constraint, *molecule)) constraint = {constraint.consType, {neverSet}};
    molecule->constraints[slot] = constraint;
    ++molecule->nConstraints;
    return 1;
}

int32_t initKeys(const char* text, MmMolecule* molecule) {
    const auto [state, cycles] = readKeysInto(*molecule, text, Hints::Ignore);
    const int bySize = molecule->nAtoms > 1 ? cyclesPerAtom * molecule->nAtoms : 0;
    // An explicit cycle keyword wins. During creation no atom is set yet, so the default decides;
    // with 100 atoms it would be 600.
    molecule->maxCycles = cycles != 0 ? cycles : std::max(molecule->keySettings.defaultCycles, bySize);
    return state;
}

int32_t setMmKeys(MmMolecule* molecule, const char* keywords) {
    const auto [state, cycles] = readKeysInto(*molecule, keywords, Hints::Keep);
    // Goes by the capacity, not by the atoms set so far, so keywords may be given before the
    // atoms. With BuilderParent and room for 10 atoms the limit is 9 * 250 = 2250.
    const int bySize = std::max(molecule->keySettings.defaultCycles, cyclesPerAtom * molecule->maxAtoms);
    const int factor = molecule->keyFlags & KeyFlag::BuilderParent ? builderCycleFactor : 1;
    molecule->maxCycles = cycles != 0 ? cycles : factor * bySize;
    return state;
}

// Drops what a run built and keeps the input: atoms, bonds, constraints and labels. `needsSetup`
// is raised because the context that the next run would need is gone.
void destroy_hold(MmMolecule* molecule) {
    if (molecule == nullptr) return;
    // Even after a refused start by shared memory: that method never takes the context over, so it would leak.
    destroyFFContext(*molecule);
    molecule->needsSetup = 1;
    freeSymmetryArrays(*molecule);
    freeAndClear(molecule->hessian);
    destroy_shared(*molecule);
}

void freeMmMolecule(MmMolecule* molecule) {
    if (molecule == nullptr) return;
    destroy_hold(molecule);
    freeAndClear(molecule->constraints);
    freeAndClear(molecule->atomLabels);
    freeAndClear(molecule->movable);
    BondTable::release(std::exchange(molecule->bondTable, nullptr));
    freeAndClear(molecule->atomicNumbers);
    freeAndClear(molecule->atomHints);
    freeAndClear(molecule->coords);
    freeAndClear(molecule->liveCoords);
    freeAndClear(molecule->hintTable);
    freeAndClear(molecule->shakePairs);
    freeAndClear(molecule->shakeDistances);
    // Clears just this function's copy of the pointer; the caller's own still points to freed
    // memory.
    freeAndClear(molecule);
}

int32_t load_old_fashion_label1(char* buffer, int32_t atomicNumber, int32_t id) {
    ShortText label{};
    const int length = writeDefaultLabel(label, atomicNumber, id);
    // Copies the terminator too, so `buffer` needs room for the returned length plus 1.
    std::copy_n(label.begin(), length + 1, buffer);
    return length;
}

void makeDefaultLabels(char* buffer, int32_t rowWidth, int32_t n, const int32_t* atomicNumbers) {
    if (buffer == nullptr || atomicNumbers == nullptr || rowWidth <= 0) return;
    const auto width = static_cast<std::size_t>(rowWidth);
    for (int32_t atom = 0; atom < n; ++atom) {
        // Overwrites whatever the row held, unlike setLabel, which can keep a label.
        writeDefaultLabel({buffer + atom * width, width}, atomicNumbers[atom], atom + 1);
    }
}
