// The two keyword flag words of a molecule, and the fields packed into them.
#pragma once

#include <cstdint>

#include "qlmin.h"

namespace qlmin {

/// Bits of `keyFlags`.
struct KeyFlag {
    enum : uint32_t {
        PrintLevelMask = 0x7,
        Second = 0x8,
        NoSymmetry = 0x10,
        IsomerCheck = 0x20,
        MaintainD0 = 0x40,
        PropertyArchive = QLMIN_KEY_PROPERTY_ARCHIVE,
        Default = 0x100,
        Opt = 0x200,
        DefZero = 0x400,
        Constrain = 0x800,
        FMissing = 0x1000,
        Partial = 0x2000,
        BuilderParent = 0x4000,
        PrintCoords = 0x8000,
        ModeMask = 0x70000,
        NoArchive = 0x80000,
        ForceFieldMask = 0x700000,
        Extend = 0x800000,
        NoTermZmat = 0x1000000,
        Freq = 0x2000000,
        FreqApprox = 0x4000000,
        TensorModel = 0x8000000,
        Unrotate = 0x10000000,
        NoBadKeywords = 0x20000000,
    };
};

/// Bits of `keyFlags2`.
struct KeyFlag2 {
    enum : uint32_t {
        SolvationMask = 0x7,
        Dynamics = QLMIN_KEY2_DYNAMICS,
        CheckHess = 0x10,
        MultipoleMask = 0x700,
        CnTorsionFix = 0x1000,
        DumpXtra = 0x2000,
        Mmff94s = 0x4000,
        BoundaryMask = 0x30000,
        AddHMask = 0x300000,
    };
};

// Each field's values are its bits in place. Keywords OR into Mode and Solvation, so other values occur.
enum class Mode : uint32_t { None = 0, TsOpt = 0x10000, Thaw = 0x20000, Stepped = 0x40000, Simple = 0x70000 };
enum class ForceField : uint32_t {
    None = 0,
    Sybyl = 0x100000,
    Mmff94 = 0x200000,
    Charmm = 0x300000,
    XOnly = 0x500000,
    MmffUb = 0x600000,
};
enum class Solvation : uint32_t { None = 0, SasaFg = 1, Sm50r = 2, Sm50rCheap = 3, ExplicitWater = 4 };
enum class Boundary : uint32_t { None = 0, PeriodicBox = 0x10000, SoftWall = 0x20000 };

/// The level of PRINTLEV, as opposed to the calculation's `printLevel` that is derived from it.
constexpr int keywordPrintLevel(uint32_t keyFlags) { return static_cast<int>(keyFlags & KeyFlag::PrintLevelMask); }
constexpr Mode modeOf(uint32_t keyFlags) { return Mode{keyFlags & KeyFlag::ModeMask}; }
constexpr ForceField forceFieldOf(uint32_t keyFlags) { return ForceField{keyFlags & KeyFlag::ForceFieldMask}; }
constexpr Solvation solvationOf(uint32_t keyFlags2) { return Solvation{keyFlags2 & KeyFlag2::SolvationMask}; }
constexpr Boundary boundaryOf(uint32_t keyFlags2) { return Boundary{keyFlags2 & KeyFlag2::BoundaryMask}; }

constexpr bool isMmffFamily(ForceField field) { return field == ForceField::Mmff94 || field == ForceField::MmffUb; }

/// Whether charges interact by 1/r rather than by MMFF94's buffered 1/(r + 0.05).
constexpr bool hasPlainCoulomb(ForceField field) { return field == ForceField::Charmm || field == ForceField::MmffUb; }

/// Choosing a force field also allows its estimates and its fall-back.
constexpr void chooseForceField(uint32_t& keyFlags, ForceField field) {
    keyFlags = (keyFlags & ~KeyFlag::ForceFieldMask) | static_cast<uint32_t>(field) | KeyFlag::Extend;
}

}  // namespace qlmin
