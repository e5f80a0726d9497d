// Makes the keyword flags of a filled molecule agree with each other and with the molecule. The rules run when the
// host checks a molecule and again before every run, so a second pass must change nothing.
#include <algorithm>
#include <span>

#include "support/key_flags.h"
#include "support/messages.h"
#include "support/molecule_view.h"

namespace qlmin {
namespace {

// Applies a fixed sequence of rules to the flags, counts and settings of one molecule, which is
// changed in place and is all the state that the rules share. The one conflict that is refused is
// tested first, so a rejected molecule is left untouched. Defaults follow, because later rules
// read the force field. The molecule then takes one of two branches, for a run that moves atoms or
// for a single point, and the remaining rules work on the flags that the branch left behind.
bool has(const MmMolecule& molecule, uint32_t anyOf) { return (molecule.keyFlags & anyOf) != 0; }
bool usesSymmetry(const MmMolecule& molecule) { return !has(molecule, KeyFlag::NoSymmetry); }
// The same limit decides when symmetry is dropped and when a minimisation goes in steps.
bool isLarge(const MmMolecule& molecule) { return molecule.nAtoms > molecule.keySettings.maxSymAtoms; }

void set(MmMolecule& molecule, uint32_t flags) { molecule.keyFlags |= flags; }
void clear(MmMolecule& molecule, uint32_t flags) { molecule.keyFlags &= ~flags; }

void turnSymmetryOff(MmMolecule& molecule) {
    set(molecule, KeyFlag::NoSymmetry);
    // NoSymmetry together with Second is what MIN2SYM and the thaw rule set on purpose. Clearing
    // Second keeps a plain switch-off distinct from that pair.
    clear(molecule, KeyFlag::Second);
}

void applyDefaults(MmMolecule& molecule) {
    // The setting decides, so the flag is rebuilt from it on each pass and a stale bit cannot
    // survive.
    clear(molecule, KeyFlag::MaintainD0);
    if (molecule.keySettings.maintainD0 != 0) set(molecule, KeyFlag::MaintainD0);
    if (molecule.nConstraints > 0 && molecule.maxConstraints == 0) molecule.maxConstraints = molecule.nConstraints;
    if (forceFieldOf(molecule.keyFlags) == ForceField::None) chooseForceField(molecule.keyFlags, ForceField::Mmff94);
}

void limitSymmetryBySize(MmMolecule& molecule) {
    // Once symmetry is off this returns early, so the message does not appear again on the second
    // pass.
    if (!usesSymmetry(molecule) || !isLarge(molecule)) return;
    if (isPrinting(molecule)) {
        mmPrintf("\n     Turning Off Symmetry, Too many atoms (%d>%d)\n", molecule.nAtoms,
                 molecule.keySettings.maxSymAtoms);
        // The sum is formed in 64 bits, so it cannot overflow for the largest atom count.
        mmPrintf("     Override with MAXSYMATOMS=%lld\n", molecule.nAtoms + 1LL);
    }
    turnSymmetryOff(molecule);
}

/// A partial optimisation needs some atoms frozen, and some not.
void reviewFrozenAtoms(MmMolecule& molecule) {
    if (!has(molecule, KeyFlag::Partial) || !has(molecule, KeyFlag::Opt) || molecule.movable == nullptr) return;
    // The smaller count bounds the span, and a negative one becomes an empty span.
    const std::span movable(molecule.movable, std::max(std::min(molecule.nAtoms, molecule.maxAtoms), 0));
    const auto frozen = std::ranges::count(movable, Movable::Frozen);
    if (frozen == std::ssize(movable)) {
        std::ranges::fill(movable, Movable::Free);
        // With every atom frozen there is nothing to optimise: the atoms are freed and, unless
        // dynamics was asked for, the run becomes a single point. An empty span also ends here,
        // since both counts are 0.
        clear(molecule, KeyFlag::Partial | KeyFlag::Opt);
    } else if (frozen == 0) {
        clear(molecule, KeyFlag::Partial);
    }
}

/// Large molecules are minimised in steps unless SIMPLE_MIN forbids it. That keyword leaves no trace in the flags, so
/// it is noted in the settings; else the next pass would choose steps after all.
void chooseMode(MmMolecule& molecule) {
    int32_t& stepsForbidden = molecule.keySettings.reservedInt;
    const Mode mode = modeOf(molecule.keyFlags);
    // Simple is all three mode bits, so SIMPLE_MIN wins over any other mode keyword that was ORed
    // in with it.
    if (mode == Mode::Simple) {
        clear(molecule, KeyFlag::ModeMask);
        // A small molecule needs no note, since the branch below would not choose steps for it
        // anyway.
        if (isLarge(molecule)) stepsForbidden = 1;
    } else if (mode == Mode::None && isLarge(molecule) && stepsForbidden == 0) {
        set(molecule, static_cast<uint32_t>(Mode::Stepped));
    }
}

void prepareMovingRun(MmMolecule& molecule) {
    chooseMode(molecule);
    if (modeOf(molecule.keyFlags) == Mode::Thaw) {
        // A molecule that has already lost its symmetry, for instance by its size, does not get
        // Second here.
        if (usesSymmetry(molecule)) set(molecule, KeyFlag::NoSymmetry | KeyFlag::Second);
        set(molecule, KeyFlag::Constrain);
        const int thawCount = molecule.keySettings.thawCount;
        // A count outside the range becomes 0: with 5 constraints, THAW=3 gives 3 and THAW=5 gives
        // 0.
        molecule.nThawConstraints = thawCount > 0 && thawCount < molecule.nConstraints ? thawCount : 0;
    }
    // This has to follow the thaw rule, which sets Constrain without looking at the count, and
    // precede the next test, so that an empty constraint list does not cost the molecule its
    // symmetry.
    if (molecule.nConstraints == 0) clear(molecule, KeyFlag::Constrain);
    if (usesSymmetry(molecule) && has(molecule, KeyFlag::Constrain | KeyFlag::Partial)) {
        turnSymmetryOff(molecule);
        if (isPrinting(molecule)) mmPrintf("\n     Turning Off Symmetry, Can't use with partial minimization\n");
    }
}

void prepareSinglePoint(MmMolecule& molecule) {
    molecule.maxCycles = 0;
    clear(molecule, KeyFlag::Partial | KeyFlag::ModeMask);
    // A Hessian check keeps the constraints; otherwise the caller goes on to set their number to
    // 0.
    if (!(molecule.keyFlags2 & KeyFlag2::CheckHess)) clear(molecule, KeyFlag::Constrain);
}

void requireChargesForMultipoles(MmMolecule& molecule) {
    const ForceField field = forceFieldOf(molecule.keyFlags);
    // Only Sybyl, XOnly and unnamed field values get past this line and are replaced.
    if (!(molecule.keyFlags2 & KeyFlag2::MultipoleMask) || isMmffFamily(field) || field == ForceField::Charmm) return;
    mmPrintf("WARNING! the MMFF94 force-field must be used with the\n");
    mmPrintf("         multipole method of nonbonded terms.\n");
    mmPrintf("         Turning MMFF94 on.\n");
    chooseForceField(molecule.keyFlags, ForceField::Mmff94);
}

void derivePrintLevel(MmMolecule& molecule) {
    // A level above 1 on a printing molecule is kept; in other cases the keyword's level replaces
    // it.
    if (!isPrinting(molecule) || molecule.printLevel <= 1) molecule.printLevel = keywordPrintLevel(molecule.keyFlags);
}

void deriveTolerances(KeySettings& settings, int nAtoms) {
    if (settings.tolB == 0) return;
    // Only zeros are filled in, so explicit tolerances stay and a second pass changes nothing. For
    // 20 atoms and a `tolB` of 0.01, `tolG` becomes 0.005 and `tolE` 20 * 0.0001 / 4 = 0.0005.
    if (settings.tolG == 0) settings.tolG = settings.tolB / 2;
    if (settings.tolE == 0) settings.tolE = nAtoms * square(settings.tolB) / 4;
}

State applySanityRules(MmMolecule& molecule) {
    if (has(molecule, KeyFlag::Opt) && has(molecule, KeyFlag::DefZero)) {
        mmPrintf("OPT AND DEFZERO keywords cannot be combined\n");
        return State::BadInput;
    }
    const bool dynamics = (molecule.keyFlags2 & KeyFlag2::Dynamics) != 0;
    // The bit is tested rather than the whole field, because solvation keywords are ORed: SASA_FG
    // with EXPLICIT_WATER gives 5, which equals no named value.
    const bool explicitWater = (molecule.keyFlags2 & static_cast<uint32_t>(Solvation::ExplicitWater)) != 0;

    applyDefaults(molecule);
    limitSymmetryBySize(molecule);
    reviewFrozenAtoms(molecule);
    if (has(molecule, KeyFlag::Opt) || dynamics) {
        prepareMovingRun(molecule);
    } else {
        prepareSinglePoint(molecule);
    }
    requireChargesForMultipoles(molecule);
    // This waits until both branches and the multipole rule are done, since the branches decide
    // whether Constrain survives.
    if (!has(molecule, KeyFlag::Constrain)) molecule.nConstraints = 0;
    // Coming after the thaw rule, this also removes the Second flag that the rule may have set.
    if (dynamics || explicitWater) turnSymmetryOff(molecule);
    if (!has(molecule, KeyFlag::Opt) || has(molecule, KeyFlag::Freq | KeyFlag::FreqApprox)) {
        set(molecule, KeyFlag::NoTermZmat);
    }
    derivePrintLevel(molecule);
    deriveTolerances(molecule.keySettings, molecule.nAtoms);
    return State::Success;
}

}  // namespace
}  // namespace qlmin

// The molecule must exist, as it is dereferenced straight away.
int32_t mmSanityCheck(MmMolecule* molecule) { return code(qlmin::applySanityRules(*molecule)); }
