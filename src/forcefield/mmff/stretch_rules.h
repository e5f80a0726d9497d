// Estimates a stretch that has no row. Halgren, J. Comput. Chem. 17, 616 (1996), widened to the whole periodic table.
#pragma once

#include "forcefield/mmff/parameters.h"

namespace qlmin {

enum class LengthSource { Row, EquivalentRow, Estimate, UnusualElement, EtaBond };
enum class ConstantSource { Row, Badger, None };

struct StretchParameters {
    double kb = 0;  ///< md/Å
    double r0 = 0;  ///< Å
    LengthSource lengthSource = LengthSource::Row;
    ConstantSource constantSource = ConstantSource::Row;
};

StretchParameters estimateStretch(const MmffParameters& parameters, int typeI, int typeJ, int bondType);

}  // namespace qlmin
