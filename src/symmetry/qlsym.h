// QLSym: finds the point group of a set of atoms and imposes it.
//
// Atom ids count from 1. A group name is three characters and carries no order: the order of its principal axis
// travels beside it. Coordinates are x, y, z per atom in Å, centred on their centroid by the caller.
#pragma once

#include <cstdint>

#define QLSYM_API __attribute__((visibility("default")))

/// Operations that a caller has room for, and the length of one atom's row in `images`.
inline constexpr int maxSymOps = 48;

extern "C" {

/// One pass of looking for a higher point group near a distorted geometry; non-zero when it found one.
/// Both names are printable ("C2v") and terminated.
QLSYM_API int32_t symsearch_(int32_t n, const int32_t* atomicNumbers, const double* coords, char* group, int32_t* nOps,
                             int32_t* nUnique, int32_t* dof, double* newCoords, char* newGroup, int32_t* newOps,
                             int32_t* newUnique, int32_t* newDof, double* averageMove, double* largestMove);

/// Finds the group of `input` within the tolerance and writes the molecule, in that group's standard orientation, to
/// `coords`: input = rotation · coords, with `rotation` proper and row-major. `ops` receives row-major matrices, the
/// identity first, and images[maxSymOps · a + k] the id of the image of atom a under operation k.
/// On failure the name is empty, the rotation is the identity and `coords` equals `input`.
QLSYM_API void symtry_(const int32_t* n, const int32_t* atomicNumbers, const double* input, char* group,
                       int32_t* axisOrder, double* coords, double* rotation, int32_t* groupOrder, int32_t* images,
                       double* ops, const double* tolerance, const int32_t* one, int32_t* flag, int32_t nameLength);

/// Lists one atom of every orbit and counts the degrees of freedom that keep the symmetry; status 0 is success.
QLSYM_API void mmnumdof_(const int32_t* n, const int32_t* groupOrder, const char* group, const int32_t* axisOrder,
                         int32_t* dof, int32_t* nUnique, int32_t* uniqueAtoms, const int32_t* images, int32_t* atomMap,
                         int32_t* status, int32_t nameLength);

/// Makes the coordinates exactly symmetric, in place.
QLSYM_API void tidysym_(const int32_t* n, const int32_t* nUnique, const int32_t* uniqueAtoms, const int32_t* groupOrder,
                        const int32_t* images, const double* ops, const int32_t* atomMap, double* coords,
                        const double* tolerance);

/// Turns a name of four bytes into its printable form, in place.
QLSYM_API void prettygroup_(char* group, int32_t axisOrder);

}  // extern "C"
