// SYBYL.cvp: its rows, how they are read, and how they are listed.
#pragma once

#include <array>

#include "forcefield/harmonic_terms.h"
#include "forcefield/lennard_jones_table.h"
#include "support/allocation.h"
#include "support/files.h"

namespace qlmin {

/// The wildcard of a row.
inline constexpr int anyType = 0;
/// The types from 1 to this have van der Waals rows.
inline constexpr int nSybylTypes = 32;

struct SybylStretchRow {
    int typeI = 0, typeJ = 0;
    int bondType = 0;
    Stretch stretch{};
};

struct SybylBendRow {
    int typeI = 0, centre = 0, typeK = 0;
    Bend bend{};
};

struct SybylOopRow {
    int centre = 0;
    double k = 0;  ///< kcal/mol/Å²
};

/// ½·V·(1 + s·cos(|n|·φ)), with s the sign of n.
struct SybylTorsionRow {
    int typeI = 0, typeJ = 0, typeK = 0, typeL = 0;
    int bondType = 0;  ///< of j-k
    double V = 0;      ///< kcal/mol
    int n = 0;
};

struct SybylParameters {
    CountedVector<SybylStretchRow> stretches;
    std::array<VdwAtom, nSybylTypes + 1> vdwOfType{};
    CountedVector<SybylBendRow> bends;
    CountedVector<SybylOopRow> outOfPlane;
    CountedVector<SybylTorsionRow> torsions;
};

// A file is read by calling these in order. Each fails on a missing block or a malformed row.
State readStretchAndVdwBlocks(TextFile& file, SybylParameters& parameters);
State readBendAndOopBlocks(TextFile& file, SybylParameters& parameters);
State readTorsionBlock(TextFile& file, SybylParameters& parameters);

void listStretchRows(const SybylParameters& parameters);
void listBendAndOopRows(const SybylParameters& parameters);
void listTorsionRows(const SybylParameters& parameters);

}  // namespace qlmin
