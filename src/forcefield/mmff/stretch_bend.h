// The constants that couple an angle to the lengths of its two bonds.
#pragma once

#include "forcefield/mmff/bend_rules.h"

namespace qlmin {

struct StretchBend : StretchBendRow {
    char source;  ///< in the report: blank for a row, '*' for a default, 'x' for the default of an x-type centre
};

StretchBend findStretchBend(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle, AngleType type);

}  // namespace qlmin
