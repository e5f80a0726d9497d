// The contents of the MMFF94 parameter file, and the searches for a term's row.
#pragma once

#include <algorithm>
#include <array>

#include "context/nonbonded.h"
#include "forcefield/mmff/row_table.h"
#include "typing/file_rules.h"
#include "typing/geometry_class.h"
#include "typing/mmff_type_props.h"

namespace qlmin {

/// An eta bond has its negative bond type for a class.
struct BondClass {
    enum : int {
        AnyNegative = -1,  ///< of a row that serves bridge and eta bonds
        Plain = 0,
        Conjugated = 1,  ///< also the axial bonds of a trigonal bipyramid, and ligand and bridge bonds
    };
};

/// In an outer column of an ANG row.
inline constexpr int anyMetalType = -1000;

struct BondRow {
    int bondClass;
    double kb;  ///< md/Å
    double r0;  ///< Å
};

/// The stretch of a typical single bond between two elements.
struct ReferenceBondRow {
    double r0, kb;
};

struct ChargeRow {
    int bondClass;
    double bci;  ///< the charge that the higher type takes from the lower one
};

struct AngleRow {
    double ka;      ///< md·Å/rad²
    double theta0;  ///< degrees; negative for a cosine series
};

struct StretchBendRow {
    double kbaIJK, kbaKJI;  ///< md/rad
};

struct OopRow {
    int centre;
    std::array<int, 3> outer;  ///< ascending; 0 is any type
    double koop;               ///< md·Å/rad²
};

/// V1 to V3, kcal/mol.
using TorsionRow = std::array<double, 3>;

struct SolventRow {
    int type;                     ///< negative: an atomic number
    std::array<char, 12> symbol;  ///< "*" is any
    SolvationRow values;
};

/// The data lines of each section, whether or not they became rows.
struct LineCounts {
    int bond = 0, bndk = 0, charge = 0, angle = 0, stbn = 0, oop = 0, torsion = 0;
};

struct MmffParameters {
    MmffTypeTable types{};
    int highestType = 0;
    FileRules rules{RuleSet::Mmff, {}, {}, {}};

    RowTable<2, BondRow> bondRowTable;           ///< by lower and higher type
    RowTable<2, ReferenceBondRow> bndkRowTable;  ///< by lower and higher atomic number
    RowTable<2, ChargeRow> chargeRowTable;       ///< by lower and higher type
    RowTable<4, AngleRow> angleRowTable;         ///< by angle type and three types
    RowTable<4, StretchBendRow> stbnRowTable;    ///< by stretch-bend type and three types
    RowTable<3, StretchBendRow> dfsbRowTable;    ///< by three rows of the periodic table
    CountedVector<OopRow> oopRowTable;           ///< by ascending centre, then in file order
    RowTable<5, TorsionRow> torsionRowTable;     ///< by torsion type and four types, see `torsionKey`
    CountedVector<SolventRow> solventRowTable;
    LineCounts lineCounts;
};

/// The BOND or CHG row of a bond, or null. Only types that can conjugate, or that tell axial from equatorial bonds,
/// have more than one class.
template <class Row>
const Row* findBondParamRow(const RowTable<2, Row>& table, int bondClass, int typeA, int typeB) {
    return table.find({std::min(typeA, typeB), std::max(typeA, typeB)}, [=](const Row& row) {
        if (bondClass < 0) return row.bondClass == BondClass::AnyNegative || row.bondClass == bondClass;
        if (row.bondClass == bondClass) return true;
        const MmffTypeProps& a = mmffTypeProps(typeA);
        const MmffTypeProps& b = mmffTypeProps(typeB);
        const bool conjugated = (a.mltb > 1 && b.mltb > 1) || (a.arom != 0 && b.arom != 0);
        return !conjugated && a.geometry != Geometry::TrigonalBipyramidal &&
               b.geometry != Geometry::TrigonalBipyramidal;
    });
}

inline const AngleRow* findAngleRow(const MmffParameters& parameters, int angleType, int ti, int tj, int tk) {
    return parameters.angleRowTable.find({angleType, std::min(ti, tk), tj, std::max(ti, tk)});
}

/// The same key for both directions of a torsion.
constexpr std::array<int, 5> torsionKey(int torsionType, int ti, int tj, int tk, int tl) {
    if (tj > tk || (tj == tk && ti > tl)) return {torsionType, tl, tk, tj, ti};
    return {torsionType, ti, tj, tk, tl};
}

inline const TorsionRow* findTorsionRow(const MmffParameters& parameters, int torsionType, int ti, int tj, int tk,
                                        int tl) {
    return parameters.torsionRowTable.find(torsionKey(torsionType, ti, tj, tk, tl));
}

}  // namespace qlmin
