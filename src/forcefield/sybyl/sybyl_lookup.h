// Finds the row of SYBYL.cvp for a term. Of several that match, the last wins; null means that none does.
#pragma once

#include <array>

#include "forcefield/sybyl/sybyl_file.h"

namespace qlmin {

/// Whether the type is that of a ligand point or of an atom of unknown geometry. No wildcard of a bend stands for
/// such an atom, and no torsion involves one.
bool isShapeless(int type);

const SybylStretchRow* findStretchRow(const SybylParameters& parameters, int typeI, int typeJ, int bondType);
const SybylBendRow* findBendRow(const SybylParameters& parameters, int typeI, int centre, int typeK);
const SybylOopRow* findOopRow(const SybylParameters& parameters, int centre);
const SybylTorsionRow* findTorsionRow(const SybylParameters& parameters, std::array<int, 4> types, int bondType);

/// The row as a term of the torsion series, whose even and odd terms have fixed signs. Some periodicities do not fit.
Twist twistOf(const SybylTorsionRow& row);

}  // namespace qlmin
