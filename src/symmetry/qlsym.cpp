// The exports: flat arrays and ids from 1 on the outside, and no exception past them.
#include "symmetry/qlsym.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "symmetry/detection.h"

namespace qlsym {
namespace {

using qlmin::asVectors;

/// What a search takes for the symmetry that is there already: coordinates rounded to four decimals keep theirs.
constexpr double presentTolerance = 2e-4;

/// The status of work that says whether it has succeeded.
template <class Work>
int32_t attempt(Work work) noexcept {
    try {
        return work() ? SymStatus::Success : SymStatus::Failure;
    } catch (const std::exception&) {
        // Whatever derives from std::exception ends up here, whatever its cause. The function is
        // noexcept, so an exception of another type would terminate the program instead of
        // reaching the caller.
        return SymStatus::OutOfMemory;
    }
}

// A negative count becomes 0 here; cast directly, it would turn into an enormous size.
std::size_t sizeOf(int32_t count) { return static_cast<std::size_t>(std::max(count, 0)); }
// Names have at most three characters on the outside, even if the caller's buffer is longer, so no
// terminator is ever added.
std::size_t nameRoom(int32_t nameLength) { return std::min(sizeOf(nameLength), nameSize); }

std::optional<Family> readFamily(const char* name, std::size_t room) {
    // The caller's name need not be terminated: reading stops at a zero byte or after `room`
    // characters, whichever comes first.
    return familyNamed({name, strnlen(name, room)});
}

// Copies the nine entries row by row, which relies on Mat3 being laid out as contiguous doubles.
void writeMatrix(const Mat3& matrix, double* out) { std::memcpy(out, &matrix, sizeof matrix); }

/// The operations with their images only; nothing unless those are atoms, and the first operation moves none.
std::optional<Group> readImages(int32_t n, int32_t groupOrder, const int32_t* images) {
    // Checked before anything is allocated or read. The upper limit also keeps k inside one atom's
    // row below.
    if (n < 1 || groupOrder < 1 || groupOrder > maxSymOps) return std::nullopt;
    // Every matrix stays the identity here, so a group from this function suits only code that
    // looks at images; readGroup fills in the matrices.
    Group group(groupOrder, identityOperation(n));
    for (int atom = 0; atom < n; ++atom) {
        // Rows are always maxSymOps entries apart, however few operations the group has.
        const int32_t* const row = images + maxSymOps * sizeOf(atom);
        // The first operation has to be the identity, so with ids from 1 the row of atom index 0
        // must begin with 1.
        if (row[0] != atom + 1) return std::nullopt;
        for (int k = 0; k < groupOrder; ++k) {
            if (row[k] < 1 || row[k] > n) return std::nullopt;
            group[k].image[atom] = row[k] - 1;
        }
    }
    return group;
}

std::optional<Group> readGroup(int32_t n, int32_t groupOrder, const int32_t* images, const double* ops) {
    auto group = readImages(n, groupOrder, images);
    // The condition tests `group` before its size, so images that were refused skip the loop and
    // are passed on as nothing.
    for (std::size_t k = 0; group && k < group->size(); ++k) (*group)[k].matrix = qlmin::asMatrix(ops + 9 * k);
    return group;
}

// The group must not exceed maxSymOps operations, or column k would run into the next atom's row.
// Entries beyond the group's order are left as they were.
void writeGroup(const Group& group, int32_t* groupOrder, int32_t* images, double* ops) {
    *groupOrder = static_cast<int32_t>(group.size());
    for (std::size_t k = 0; k < group.size(); ++k) {
        writeMatrix(group[k].matrix, ops + 9 * k);
        for (std::size_t atom = 0; atom < group[k].image.size(); ++atom) {
            images[maxSymOps * atom + k] = group[k].image[atom] + 1;
        }
    }
}

/// One line of a search's report.
struct Summary {
    // The defaults describe a molecule without symmetry: C1 with one operation.
    PointGroup name;
    int32_t operations = 1, unique = 0, freedom = 0;

    void write(char* group, int32_t* nOps, int32_t* nUnique, int32_t* dof) const {
        // Four characters are copied, the terminator included, so `group` needs room for nameSize
        // + 1.
        std::ranges::copy(printableName(name), group);
        *nOps = operations;
        *nUnique = unique;
        *dof = freedom;
    }
};

Summary summarise(const Symmetry& symmetry) {
    return {symmetry.name, static_cast<int32_t>(symmetry.group.size()),
            static_cast<int32_t>(uniqueAtoms(symmetry.group).size()),
            degreesOfFreedom(symmetry.name.family, symmetry.group)};
}

Vec3 centroidOf(std::span<const Vec3> positions) {
    Vec3 sum;
    for (const Vec3 position : positions) sum += position;
    // Without atoms the starting sum is returned, which avoids dividing by zero.
    return positions.empty() ? sum : sum / static_cast<double>(positions.size());
}

Positions shifted(std::span<const Vec3> positions, Vec3 shift) {
    Positions result(positions.begin(), positions.end());
    for (Vec3& position : result) position += shift;
    return result;
}

double meanMove(std::span<const Vec3> from, std::span<const Vec3> to) {
    double sum = 0;
    for (std::size_t a = 0; a < from.size(); ++a) sum += pointDistance(from[a], to[a]);
    // Needs at least one atom, as the mean of none would be 0 / 0. Both lists must be in the same
    // atom order and frame.
    return sum / static_cast<double>(from.size());
}

/// The two arrays may be the same.
void copyCoordinates(const double* from, double* to, std::size_t atomCount) {
    // memmove allows the arrays to overlap, and the test keeps pointers out of the call when there
    // is nothing to copy.
    if (atomCount > 0) std::memmove(to, from, atomCount * sizeof(Vec3));
}

}  // namespace
}  // namespace qlsym

using namespace qlsym;

int32_t symsearch_(int32_t n, const int32_t* atomicNumbers, const double* coords, char* group, int32_t* nOps,
                   int32_t* nUnique, int32_t* dof, double* newCoords, char* newGroup, int32_t* newOps,
                   int32_t* newUnique, int32_t* newDof, double* averageMove, double* largestMove) {
    const auto given = asVectors(coords, sizeOf(n));
    // Until the present symmetry is known, the report is C1 with every atom unique.
    Summary before{.unique = n};
    Summary after;
    // The new coordinates and both distances get valid values before the search, so that a failure
    // at any point leaves them defined.
    copyCoordinates(coords, newCoords, given.size());
    *averageMove = *largestMove = 0;
    const int32_t status = attempt([&] {
        const Vec3 centre = centroidOf(given);
        // Operations turn about the origin, so the search works on a centred copy. `atoms` only
        // views that copy, which therefore has to live as long as it is used.
        const Positions centred = shifted(given, -centre);
        const Atoms atoms{{atomicNumbers, given.size()}, centred};
        const auto present = findSymmetry(atoms, presentTolerance);
        if (!present) return false;
        // Stored as soon as it is known, so that a later failure still reports the present
        // symmetry in both halves of the result.
        before = summarise(*present);
        const auto higher = findHigherSymmetry(atoms, *present);
        if (!higher) return false;
        after = summarise(*higher);
        // The axes turn the caller's frame into the standard one and are orthogonal, so their
        // transpose turns the result back. The centre is added last, undoing the first shift.
        const Positions moved = shifted(transformed(transposed(higher->axes), higher->positions), centre);
        *averageMove = meanMove(given, moved);
        *largestMove = qlsym::largestMove(given, moved);
        // Written only after both distances have been measured against `given`, which would change
        // too if the caller passed one array for both.
        std::ranges::copy(moved, asVectors(newCoords, given.size()).begin());
        return true;
    });
    const bool improved = status == SymStatus::Success;
    before.write(group, nOps, nUnique, dof);
    (improved ? after : before).write(newGroup, newOps, newUnique, newDof);
    // The return value is 0 both when nothing higher was found and when memory ran out; the count
    // of 0 tells the two apart. It must follow write(), which sets the count.
    if (status == SymStatus::OutOfMemory) *newOps = 0;
    return improved ? 1 : 0;
}

void symtry_(const int32_t* n, const int32_t* atomicNumbers, const double* input, char* group, int32_t* axisOrder,
             double* coords, double* rotation, int32_t* groupOrder, int32_t* images, double* ops,
             const double* tolerance, const int32_t* /*one*/, int32_t* flag, int32_t nameLength) {
    const std::size_t count = sizeOf(*n);
    *flag = attempt([&] {
        const auto symmetry = findSymmetry({{atomicNumbers, count}, asVectors(input, count)}, *tolerance);
        if (!symmetry) return false;
        // Only the exported operations are cut down to the limit; the name and axis order below
        // still come from the full symmetry. Ih, for instance, has 120 operations and cannot fit
        // into 48 columns.
        writeGroup(subgroupThatFits(*symmetry, maxSymOps), groupOrder, images, ops);
        traitsOf(symmetry->name.family).name.copy(group, nameRoom(nameLength));
        *axisOrder = symmetry->name.axisOrder;
        // The axes take the input to the standard frame, while the caller is promised the way
        // back, hence the transpose.
        writeMatrix(transposed(symmetry->axes), rotation);
        // The coordinates come last, after all work that can fail, so the fallback below still
        // finds the input unchanged even if both arguments are one array.
        std::ranges::copy(symmetry->positions, asVectors(coords, count).begin());
        return true;
    });
    if (*flag == SymStatus::Success) return;

    // After a failure the outputs describe a group of the identity alone, consistent among
    // themselves, with the coordinates as given.
    std::fill_n(group, nameRoom(nameLength), '\0');
    *axisOrder = *groupOrder = 1;
    writeMatrix(identity, rotation);
    writeMatrix(identity, ops);
    // Only the first column is filled, since the group order is 1: each atom is its own image.
    for (int32_t atom = 0; atom < *n; ++atom) images[maxSymOps * sizeOf(atom)] = atom + 1;
    copyCoordinates(input, coords, count);
}

void mmnumdof_(const int32_t* n, const int32_t* groupOrder, const char* group, const int32_t* /*axisOrder*/,
               int32_t* dof, int32_t* nUnique, int32_t* uniqueAtoms, const int32_t* images, int32_t* atomMap,
               int32_t* status, int32_t nameLength) {
    *status = attempt([&] {
        const auto family = readFamily(group, nameRoom(nameLength));
        // The images are enough here, because neither the count of freedoms nor the orbits need
        // matrices.
        const auto operations = readImages(*n, *groupOrder, images);
        if (!family || !operations) return false;
        *dof = degreesOfFreedom(*family, *operations);
        *nUnique = 0;
        for (int32_t atom = 0; atom < *n; ++atom) {
            atomMap[atom] = representative(*operations, atom) + 1;
            // A representative is the lowest atom of its orbit, so exactly the atoms that
            // represent themselves are listed, in ascending order. If atoms 2 and 3 of three
            // change places, atomMap is 1, 2, 2 and uniqueAtoms is 1, 2.
            if (atomMap[atom] == atom + 1) uniqueAtoms[(*nUnique)++] = atom + 1;
        }
        return true;
    });
}

int32_t tidysym_(const int32_t* n, const int32_t* /*nUnique*/, const int32_t* /*uniqueAtoms*/,
                 const int32_t* groupOrder, const int32_t* images, const double* ops, const int32_t* /*atomMap*/,
                 double* coords, const double* /*tolerance*/) {
    return attempt([&] {
        const auto group = readGroup(*n, *groupOrder, images, ops);
        if (!group) return false;
        const auto positions = asVectors(coords, sizeOf(*n));
        // The averages are complete before the first coordinate is overwritten, so every atom is
        // averaged from the old positions, and a failure leaves `coords` untouched.
        std::ranges::copy(symmetrised(*group, positions), positions.begin());
        return true;
    });
}

void prettygroup_(char* group, int32_t axisOrder) {
    // The name is read with its three characters and written back with four, so the buffer must
    // hold the terminator as well. An unknown name skips the copy.
    if (const auto family = readFamily(group, nameSize)) std::ranges::copy(printableName({*family, axisOrder}), group);
}

void forcesym_(const int32_t* n, const int32_t* groupOrder, const int32_t* images, const double* ops,
               const int32_t* atom, double* row, int32_t* status) {
    *status = attempt([&] {
        const auto group = readGroup(*n, *groupOrder, images, ops);
        // The atom id is checked before it becomes an index; a valid group already implies that n
        // is at least 1.
        if (!group || *atom < 1 || *atom > *n) return false;
        std::vector<Mat3> blocks(sizeOf(*n));
        for (std::size_t b = 0; b < blocks.size(); ++b) blocks[b] = qlmin::asMatrix(row + 9 * b);
        // The new blocks are computed from a copy of the whole row, and `row` is overwritten only
        // once they are all there.
        blocks = symmetrisedRow(*group, *atom - 1, blocks);
        for (std::size_t b = 0; b < blocks.size(); ++b) writeMatrix(blocks[b], row + 9 * b);
        return true;
    });
}
