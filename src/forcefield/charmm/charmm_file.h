// CHARMM.cvp: typing rules, bond stretches and van der Waals values. Its angle and torsion sections are passed over.
#pragma once

#include <array>
#include <cstdint>

#include "forcefield/charmm/charmm_dict.h"
#include "forcefield/lennard_jones_table.h"
#include "support/allocation.h"
#include "support/files.h"
#include "typing/file_rules.h"

namespace qlmin {

inline constexpr const char* charmmFileNotRead = "Error finding charmm parameters\n";

struct CharmmBondRule {
    int lowType, highType;
    double bondK;   ///< md/Å
    double bondR0;  ///< Å
};

struct CharmmVdwRow {
    VdwAtom atom;
    VdwAtom in14Pairs;
};

struct CharmmParameters {
    CharmmDict dictionary;
    FileRules rules{RuleSet::Charmm, {}, {}, {}};
    std::array<CharmmVdwRow, charmmTypeLimit> charmmVdwTable{};
    CountedVector<CharmmBondRule> charmmBondRules;

    /// The first rule for the pair, or null.
    const CharmmBondRule* findCharmmBondRule(int typeA, int typeB) const;
    /// No interaction for a type without a row.
    VdwAtom vdwOfType(int type) const { return isCharmmTypeNumber(type) ? charmmVdwTable[type].atom : VdwAtom{}; }
};

/// Reads as far as "$EXTEND", or with that keyword to the end. After a failure, which it explains, `parameters` is of
/// no use.
State readCharmmParams(TextFile file, uint32_t keyFlags, CharmmParameters& parameters);

}  // namespace qlmin
