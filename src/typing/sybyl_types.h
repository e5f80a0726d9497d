// The vocabulary of SYBYL types, and the defaults for atoms that have no parameters.
//
// 1 to 31 are the named types, 32 is any other element, higher numbers are x-types, and -c is geometry class c.
#pragma once

#include <cstdint>
#include <span>

#include "context/atom_typing.h"

namespace qlmin {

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
