// QLSym: finds the point group of a set of atoms and imposes it.
//
// Atom ids count from 1. A group name is three characters and carries no order: the order of its principal axis
// travels beside it. Coordinates are x, y, z per atom in Å, centred on their centroid by the caller.
//
// The names are "C1 ", "CS ", "CI ", "CN ", "CNV", "CNH", "SN ", "DN ", "DND", "DNH",
// "T  ", "TD ", "TH ", "O  ", "OH ", "I  ", "IH ", the linear "CIV" and "DiH", and "KH " for a single atom.
// No routine throws or keeps any state.
#pragma once

#include <cstdint>

#define QLSYM_API __attribute__((visibility("default")))

/// Operations that a caller has room for, and the length of one atom's row in `images`.
inline constexpr int maxSymOps = 48;

/// How a routine ended.
struct SymStatus {
    enum : int32_t { Success = 0, Failure = 1, OutOfMemory = 12 };
};

extern "C" {

/// One pass of looking for a higher point group near a distorted geometry; non-zero when it found one.
/// Both names are printable ("C2v") and terminated. `coords` need not be centred; `newCoords` stays in its frame and
/// no atom moves more than 0.2 Å. When nothing is found the new values repeat the old ones, except that
/// `newOps` is 0 when memory ran out.
QLSYM_API int32_t symsearch_(int32_t n, const int32_t* atomicNumbers, const double* coords, char* group, int32_t* nOps,
                             int32_t* nUnique, int32_t* dof, double* newCoords, char* newGroup, int32_t* newOps,
                             int32_t* newUnique, int32_t* newDof, double* averageMove, double* largestMove);

/// Finds the group of `input` within the tolerance and writes the molecule, in that group's standard orientation, to
/// `coords`: input = rotation · coords, with `rotation` proper and row-major. `ops` receives row-major matrices, the
/// identity first, and images[maxSymOps · a + k] the id of the image of atom a under operation k.
///
/// The tolerance is the furthest that an atom may move to make the group exact (0.3 Å at most), and `coords` is exact.
/// A molecule in standard orientation, or without symmetry, is not turned. A group of more than maxSymOps operations
/// keeps its name and axis order, but `ops` holds a subgroup: Th of Ih, T of I, C2v of C∞v, S6 of D∞h (these two with
/// the subgroup's axis order). Atoms of one element within twice the tolerance of each other give C1.
///
/// On failure (no atoms, a coordinate that is not finite, no memory) `flag` is the `SymStatus`, the name is empty,
/// the rotation is the identity and `coords` equals `input`.
QLSYM_API void symtry_(const int32_t* n, const int32_t* atomicNumbers, const double* input, char* group,
                       int32_t* axisOrder, double* coords, double* rotation, int32_t* groupOrder, int32_t* images,
                       double* ops, const double* tolerance, const int32_t* one, int32_t* flag, int32_t nameLength);

/// Lists one atom of every orbit and counts the degrees of freedom that keep the symmetry; status 0 is success.
/// `images` is as symtry_ wrote it. The first n entries of `atomMap` receive the unique atom of each atom's orbit.
QLSYM_API void mmnumdof_(const int32_t* n, const int32_t* groupOrder, const char* group, const int32_t* axisOrder,
                         int32_t* dof, int32_t* nUnique, int32_t* uniqueAtoms, const int32_t* images, int32_t* atomMap,
                         int32_t* status, int32_t nameLength);

/// Makes the coordinates exactly symmetric, in place, by averaging over each orbit however far its atoms have strayed.
/// Returns a `SymStatus`.
QLSYM_API int32_t tidysym_(const int32_t* n, const int32_t* nUnique, const int32_t* uniqueAtoms,
                           const int32_t* groupOrder, const int32_t* images, const double* ops, const int32_t* atomMap,
                           double* coords, const double* tolerance);

/// Turns a name of four bytes into its printable form, in place: "C2v", "Oh ", "D*h", "C12". An order that does not
/// fit stays a letter ("Dnh"), and anything that is not a group name stays as it is.
QLSYM_API void prettygroup_(char* group, int32_t axisOrder);

/// Gives one atom's row of force constants the symmetry of that atom's site, in place; status 0 is success.
/// `row` holds a row-major 3 x 3 block for every atom.
QLSYM_API void forcesym_(const int32_t* n, const int32_t* groupOrder, const int32_t* images, const double* ops,
                         const int32_t* atom, double* row, int32_t* status);

}  // extern "C"
