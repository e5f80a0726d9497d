// The connectivity of a molecule.
//
// The host sees one block of integers in rows of (neighbour, type) slots, atoms counted from 1: a header row, a row per
// atom, and overflow rows taken from the end. `BondTable` is a view of that block that counts atoms from 0.
//
// The typers amend the table, and the host sees their amendments; but typing an amended table again can give other
// types. So the first amendment puts two copies in the unused part of the block: the table as the host gave it, to go
// back to, and the table as the library left it, to tell whether the host has since written to the block itself.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>

#include "support/state.h"

namespace qlmin {

/// Codes below `BondType::Bridge` are eta bonds: -m joins a metal to each of the m atoms of a ligand point.
struct BondType {
    enum : int {
        Bridge = -1,  ///< a single bond that closes no ring
        Ligand = QLMIN_BOND_LIGAND,
        Single = QLMIN_BOND_SINGLE,
        Double = QLMIN_BOND_DOUBLE,
        Triple = QLMIN_BOND_TRIPLE,
        Quadruple = QLMIN_BOND_QUADRUPLE,
        Aromatic = QLMIN_BOND_AROMATIC,
    };
};

/// The most neighbours that an atom may have in a run.
inline constexpr int maxNeighbours = 30;

struct Neighbour {
    int atom;
    int type;
};

/// The neighbours of one atom in the order in which they were added; a range and its own iterator. Overflow rows are
/// taken in order, so a sound chain only leads on to later ones that are in use; a link that does not, or that leads
/// outside the block, which only a host writing to the block can make, ends the walk instead of looping or leaving it.
class Neighbours {
public:
    /// The row is inside the block, or empty.
    Neighbours(std::span<const int32_t> row, std::span<const int32_t> block, int64_t overflowRowsFrom,
               int overflowRowsUsed)
        : slot_(row.data()),
          rowEnd_(row.data() + row.size()),
          block_(block),
          rowLength_(std::ssize(row)),
          overflowRowsFrom_(overflowRowsFrom),
          overflowRowsUsed_(overflowRowsUsed) {
        settle();
    }

    Neighbours begin() const { return *this; }
    static std::default_sentinel_t end() { return {}; }
    Neighbour operator*() const { return {slot_[0] - 1, slot_[1]}; }
    bool operator==(std::default_sentinel_t /*end*/) const { return slot_ == rowEnd_ || slot_[0] == 0; }
    Neighbours& operator++() {
        slot_ += 2;
        settle();
        return *this;
    }

private:
    /// Follows a link, or ends the walk on one that a sound chain cannot hold.
    void settle() {
        while (slot_ != rowEnd_ && slot_[0] < 0) {
            const int32_t link = slot_[0];
            const int64_t rowNumber = overflowRowsFrom_ + link;
            const bool inBlock = rowNumber >= 1 && rowNumber < std::ssize(block_) / rowLength_;
            if (slot_ != rowEnd_ - 2 || link >= -overflowRow_ || int64_t{link} < -int64_t{overflowRowsUsed_} ||
                !inBlock) {
                slot_ = rowEnd_;
                return;
            }
            overflowRow_ = -link;
            slot_ = block_.data() + rowNumber * rowLength_;
            rowEnd_ = slot_ + rowLength_;
        }
    }

    const int32_t* slot_;
    const int32_t* rowEnd_;
    std::span<const int32_t> block_;
    int64_t rowLength_;
    int64_t overflowRowsFrom_;
    int overflowRowsUsed_;
    int overflowRow_ = 0;  ///< 0 in the atom's own row
};

class BondTable {
public:
    BondTable() = default;
    /// A block from `allocate`.
    explicit BondTable(int32_t* words) : words_(words), length_(words == nullptr ? 0 : allocatedLength(words)) {}

    /// A new, empty block from `mallocR`; says why and gives null when it cannot be made. Free it with `release`.
    static int32_t* allocate(int nAtoms, int slotsPerRow, float growth);
    static void release(int32_t* words);

    /// The number of atoms that the table was made for.
    int capacity() const { return words_[PaddedAtoms] - spareRows; }
    /// The length of the block, in words.
    int size() const { return words_[BlockSize]; }
    bool holds(int64_t atom) const { return atom >= 0 && atom < capacity(); }
    /// Whether the atom's chain of overflow rows can be followed; only a host that writes to the block can break it.
    bool isIntact(int atom) const { return findSlot(atom, capacity()) != nullptr; }
    Neighbours neighbours(int atom) const {
        return {rowInBlock(int64_t{atom} + 1), block(), words_[RowCount], words_[OverflowRowsUsed]};
    }
    int degree(int atom) const;
    /// 0 for atoms that are not bonded, and also for a ligand bond.
    int getBondType(int i, int j) const;
    /// Stores or retypes a bond of the host's in both rows, or in neither; says why when it fails.
    State addBond(int i, int j, int type);
    /// The same for a typer, whose change lasts until `dropAmendments`.
    State amendBond(int i, int j, int type);
    /// Goes back to the bonds that the host gave. A block that the host has edited by hand is taken as it stands.
    void dropAmendments();
    /// The table without its amendments, for reading.
    BondTable asGiven() const { return isAmended() ? copy(AsGiven) : *this; }

private:
    enum HeaderWord { PaddedAtoms, RowCount, SlotsPerRow, OverflowRowsUsed, BlockSize };
    enum Copy { AsGiven = 1, AsLeft };
    static constexpr int spareRows = 4;
    /// The words before the block, where its length is kept: the host can rewrite the header, which would otherwise
    /// lead a walk out of the block. Four keep the block as aligned as malloc's.
    static constexpr std::ptrdiff_t hiddenWords = 4;

    BondTable(int32_t* words, int64_t length) : words_(words), length_(length) {}
    static int64_t allocatedLength(const int32_t* words) { return words[-hiddenWords]; }

    std::span<int32_t> block() const { return {words_, static_cast<std::size_t>(length_)}; }
    int64_t rowLength() const { return 2 * int64_t{words_[SlotsPerRow]}; }
    int32_t* row(int number) const { return words_ + std::ptrdiff_t{number} * rowLength(); }
    /// The row when it lies inside the block below the header, else an empty span.
    std::span<int32_t> rowInBlock(int64_t number) const;
    bool hasOverflowRows(int count) const;
    int32_t* findSlot(int atom, int neighbour) const;
    int32_t* continueInOverflowRow(int32_t* lastSlot);
    void addBondOneWay(int32_t* slot, int neighbour, int type);
    State storeBond(int i, int j, int type);
    std::span<int32_t> rows() const;
    BondTable copy(Copy which) const {
        const auto offset = static_cast<int64_t>(which * rows().size());
        return {words_ + offset, length_ - offset};
    }
    bool hasRoomForCopies() const;
    bool isAmended() const;

    int32_t* words_ = nullptr;
    int64_t length_ = 0;  ///< in words, as allocated
};

}  // namespace qlmin
