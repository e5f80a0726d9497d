// Making and filling a bond table, and the routines through which the host reads one.
#include "support/bond_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/allocation.h"
#include "support/messages.h"

namespace qlmin {
namespace {

constexpr int fewestSlotsPerRow = 4;

/// For the exports that only read.
BondTable viewOf(const int32_t* table) { return BondTable(const_cast<int32_t*>(table)); }

/// Ids come from the host, so even subtracting one may overflow.
bool holdsId(const int32_t* table, int32_t id) { return table != nullptr && viewOf(table).holds(int64_t{id} - 1); }

bool isTakenByAnother(const int32_t* slot, int neighbour) { return slot[0] != 0 && slot[0] != neighbour + 1; }

State listNeighbours(BondTable table, int atom, int32_t& count, int32_t* list) {
    for (const Neighbour neighbour : table.neighbours(atom)) {
        if (count == maxNeighbours) {
            mmPrintf("Atom number %d is connected by more than %d atoms\n", atom + 1, maxNeighbours);
            mmPrintf("         Possibly too many ligand points.\n");
            mmPrintf("         Ignoring bond %d-%d (maybe others)\n", atom + 1, neighbour.atom + 1);
            return State::OutOfMemory;
        }
        list[count++] = neighbour.atom + 1;
    }
    return State::Success;
}

}  // namespace

int32_t* BondTable::allocate(int nAtoms, int slotsPerRow, float growth) {
    if (slotsPerRow < fewestSlotsPerRow) {
        mmPrintf("Bond Connection Table (ic) must have at least 4 bonds/atoms\n");
        return nullptr;
    }
    // Worked out in reals, which cannot overflow.
    const double paddedAtoms = static_cast<double>(nAtoms) + spareRows;
    const double rowCount = std::trunc(paddedAtoms * growth) + 1;
    const double size = 4.0 * slotsPerRow * (2 * rowCount + 4);
    const bool holdsAtomRows = nAtoms >= 0 && rowCount > 0 && size >= 2.0 * slotsPerRow * (nAtoms + 1.0);
    const bool possible = holdsAtomRows && size <= std::numeric_limits<int32_t>::max();
    const std::size_t words = possible ? static_cast<std::size_t>(hiddenWords + size) : 0;
    auto* allocated = possible ? static_cast<int32_t*>(mallocR(words * sizeof(int32_t))) : nullptr;
    if (allocated == nullptr) {
        mmPrintf("Unable to allocate memory for bond table\n");
        return nullptr;
    }
    std::fill_n(allocated, hiddenWords, 0);
    allocated[0] = static_cast<int32_t>(size);
    int32_t* block = allocated + hiddenWords;
    std::fill_n(block, static_cast<std::size_t>(size), 0);
    block[PaddedAtoms] = nAtoms + spareRows;
    block[RowCount] = static_cast<int32_t>(rowCount);
    block[SlotsPerRow] = slotsPerRow;
    block[BlockSize] = static_cast<int32_t>(size);
    return block;
}

void BondTable::release(int32_t* words) {
    if (words != nullptr) std::free(words - hiddenWords);
}

std::span<int32_t> BondTable::rowInBlock(int64_t number) const {
    // Divided, not multiplied: a rewritten header can make the product overflow.
    if (rowLength() <= 0 || number < 1 || number >= length_ / rowLength()) return {};
    return block().subspan(static_cast<std::size_t>(number * rowLength()), static_cast<std::size_t>(rowLength()));
}

int BondTable::degree(int atom) const {
    int count = 0;
    for (Neighbours walk = neighbours(atom); walk != Neighbours::end(); ++walk) ++count;
    return count;
}

int BondTable::getBondType(int i, int j) const {
    for (const Neighbour neighbour : neighbours(i)) {
        if (neighbour.atom == j) return neighbour.type;
    }
    return 0;
}

/// Whether that many more overflow rows are free, and inside the block, below the atoms' rows.
bool BondTable::hasOverflowRows(int count) const {
    const int64_t used = words_[OverflowRowsUsed];
    const int64_t left = int64_t{words_[RowCount]} - words_[PaddedAtoms] - spareRows - used;
    return count <= 0 || (count <= left && !rowInBlock(words_[RowCount] - used - count).empty() &&
                          !rowInBlock(words_[RowCount] - used - 1).empty());
}

/// The slot that holds the neighbour, else the first empty one, else the last of the atom's full rows. Null when the
/// chain is broken: overflow rows are taken in order, so a sound chain only leads to later ones that are in use, and
/// they all lie inside the block.
int32_t* BondTable::findSlot(int atom, int neighbour) const {
    std::span<int32_t> row = rowInBlock(int64_t{atom} + 1);
    for (int overflowRow = 0; !row.empty();) {
        int32_t* slot = row.data();
        const int32_t* lastSlot = slot + row.size() - 2;
        while (slot != lastSlot && slot[0] > 0 && slot[0] != neighbour + 1) slot += 2;
        if (slot[0] >= 0) return slot;
        if (slot != lastSlot || slot[0] >= -overflowRow || slot[0] < -words_[OverflowRowsUsed]) return nullptr;
        overflowRow = -slot[0];
        row = rowInBlock(int64_t{words_[RowCount]} - overflowRow);
    }
    return nullptr;
}

/// Moves the last slot of a full row to the start of a new overflow row, and returns the empty slot after it.
int32_t* BondTable::continueInOverflowRow(int32_t* lastSlot) {
    const int overflowRow = ++words_[OverflowRowsUsed];
    int32_t* next = std::copy_n(lastSlot, 2, row(words_[RowCount] - overflowRow));
    lastSlot[0] = -overflowRow;
    return next;
}

/// The slot is the one that `findSlot` gave.
void BondTable::addBondOneWay(int32_t* slot, int neighbour, int type) {
    if (isTakenByAnother(slot, neighbour)) slot = continueInOverflowRow(slot);
    slot[0] = neighbour + 1;
    slot[1] = type;
}

State BondTable::storeBond(int i, int j, int type) {
    if (!holds(i) || !holds(j) || i == j) {
        mmPrintf("bad bond %d-%d\n", i + 1, j + 1);
        return State::BadInput;
    }
    int32_t* slotOfI = findSlot(i, j);
    int32_t* slotOfJ = findSlot(j, i);
    if (slotOfI == nullptr || slotOfJ == nullptr) {
        mmPrintf("Didn't add bond %d %d %d (IC data overwritten?)\n", i + 1, j + 1, type);
        return State::OutOfMemory;
    }
    if (!hasOverflowRows(int{isTakenByAnother(slotOfI, j)} + int{isTakenByAnother(slotOfJ, i)})) {
        mmPrintf("Too Many Bonds In Molecule\n");
        return State::OutOfMemory;
    }
    addBondOneWay(slotOfI, j, type);
    addBondOneWay(slotOfJ, i, type);
    return State::Success;
}

/// The header, the atoms' rows and the overflow rows: about a quarter of the block.
std::span<int32_t> BondTable::rows() const { return {words_, row(std::max(words_[RowCount], capacity() + 1))}; }

/// Measured against the block as it was allocated, since the header may have been rewritten.
bool BondTable::hasRoomForCopies() const {
    const int64_t rowCount = std::max<int64_t>(words_[RowCount], int64_t{capacity()} + 1);
    return rowLength() > 0 && rowCount > 0 && rowCount <= length_ / ((AsLeft + 1) * rowLength());
}

bool BondTable::isAmended() const { return hasRoomForCopies() && std::equal(words_, row(1), copy(AsLeft).words_); }

State BondTable::addBond(int i, int j, int type) {
    const bool amended = isAmended();
    const State state = storeBond(i, j, type);
    if (amended && !failed(state)) {
        for (const Copy which : {AsGiven, AsLeft}) copy(which).storeBond(i, j, type);
    }
    return state;
}

State BondTable::amendBond(int i, int j, int type) {
    if (!hasRoomForCopies()) return storeBond(i, j, type);
    if (!isAmended()) {
        for (const Copy which : {AsGiven, AsLeft}) std::ranges::copy(rows(), copy(which).words_);
    }
    const State state = storeBond(i, j, type);
    return failed(state) ? state : copy(AsLeft).storeBond(i, j, type);
}

void BondTable::dropAmendments() {
    if (!isAmended()) return;
    if (std::ranges::equal(rows(), copy(AsLeft).rows())) std::ranges::copy(copy(AsGiven).rows(), words_);
    std::fill_n(copy(AsGiven).words_, 2 * rows().size(), 0);
}

}  // namespace qlmin

using namespace qlmin;

int32_t* mallocBondTable(int32_t nAtoms, int32_t slotsPerRow, float growth) {
    return BondTable::allocate(nAtoms, slotsPerRow, growth);
}

void freeBondTable(int32_t* table) { BondTable::release(table); }

int32_t ADD_BONDTYPE(int32_t* table, const int32_t* i, const int32_t* j, const int32_t* type) {
    if (holdsId(table, *i) && holdsId(table, *j)) return code(BondTable(table).addBond(*i - 1, *j - 1, *type));
    mmPrintf("bad bond %d-%d\n", *i, *j);
    return code(State::BadInput);
}

int32_t isConnc(const int32_t* table, int32_t i, int32_t j) {
    return table != nullptr && viewOf(table).holds(i) ? viewOf(table).getBondType(i, j) : 0;
}

int32_t connected_atoms_(const int32_t* table, const int32_t* atom, int32_t* count, int32_t* list) {
    std::fill_n(list, maxNeighbours, 0);
    *count = 0;
    if (holdsId(table, *atom)) return code(listNeighbours(viewOf(table), *atom - 1, *count, list));
    mmPrintf("bad atom id %d\n", *atom);
    return code(State::BadInput);
}
