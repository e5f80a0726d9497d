// The vocabulary of SYBYL types, and the defaults for atoms that have no parameters.
//
// 1 to 31 are the named types, 32 is any other element, higher numbers are x-types, and -c is geometry class c.
#pragma once

#include <cstdint>
#include <span>

#include "context/atom_typing.h"

namespace qlmin {

struct SybylType {
    enum : int {
        LigandPoint = -7,
        None = 0,
        C3 = 1,
        C2 = 2,
        CAr = 3,
        C1 = 4,
        N3 = 5,
        N2 = 6,
        N1 = 7,
        O3 = 8,
        O2 = 9,
        S3 = 10,
        NAr = 11,
        P3 = 12,
        H = 13,
        Br = 14,
        Cl = 15,
        F = 16,
        I = 17,
        S2 = 18,
        NPl3 = 19,
        LonePair = 20,
        Na = 21,
        K = 22,
        Ca = 23,
        Li = 24,
        Al = 25,
        Dummy = 26,
        Si = 27,
        NAm = 28,
        SO = 29,
        SO2 = 30,
        N4 = 31,
        OtherElement = 32,
    };
};

enum class DefaultTypes { ForX, ForSybyl };

/// Replaces the hint codes that say "untyped".
void defaultAtomTypes(DefaultTypes mode, std::span<int32_t> hintCodes, std::span<const int32_t> atomicNumbers);

TypeName sybylTypeLabel(int type, int element);
/// The type's geometry class.
int sybylStericNumber(int type);
int sybylAtomicNumber(int type);
bool isPolarHydrogenHost(int type);
bool isHydrogenBondPartner(int type);

struct VdwWell {
    double rStar, eps;
};

VdwWell defaultXVdw(int elementI, int elementJ, int classI, int classJ);
TypeName formatXTypeLabel(int geometryClass, int element);
void makeXTypeLabels(std::span<const int32_t> classes, std::span<const int32_t> elements, std::span<TypeName> labels);

}  // namespace qlmin
