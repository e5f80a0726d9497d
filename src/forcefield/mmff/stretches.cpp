// MMFF94's bond list: the class and the stretch of every bond.
#include <algorithm>
#include <array>

#include "forcefield/connectivity.h"
#include "forcefield/mmff/stretch_rules.h"
#include "forcefield/mmff/terms.h"
#include "forcefield/set_up_steps.h"
#include "forcefield/term_reports.h"
#include "support/elements.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// Whether a single bond from this type to the other is not conjugated although both have multiple bonds.
bool staysUnconjugated(int type, int otherType) {
    // The answer depends on direction, so the caller asks both ways. A NitroN next to carbon stays
    // unconjugated, but next to oxygen it does not.
    const int otherElement = mmffTypeProps(otherType).aspec;
    switch (type) {
    case MmffType::SulfoxideS:
    case MmffType::NitrosoN: return otherElement == Element::C;
    case MmffType::NitroN: return otherElement != Element::O;
    case MmffType::IsonitrileN: return otherType != MmffType::IsonitrileC;
    default: return false;
    }
}

bool isConjugatedSingleBond(int typeI, int typeJ) {
    const MmffTypeProps& a = mmffTypeProps(typeI);
    const MmffTypeProps& b = mmffTypeProps(typeJ);
    const auto conjugates = [](const MmffTypeProps& atom) { return atom.mltb > 1 || atom.arom != 0; };
    if (conjugates(a) && conjugates(b)) return !staysUnconjugated(typeI, typeJ) && !staysUnconjugated(typeJ, typeI);
    // Reached only when at least one of the atoms lacks multiple or aromatic bonds; then a
    // trigonal-bipyramidal atom at either end is enough.
    return a.geometry == Geometry::TrigonalBipyramidal || b.geometry == Geometry::TrigonalBipyramidal;
}

int bondClassOf(int typeI, int typeJ, int bondType) {
    // Bond types below Bridge are their own class, so the result is not limited to Plain and
    // Conjugated.
    if (bondType < BondType::Bridge) return bondType;
    // Only a Single bond needs its atom types examined. Types from Bridge up to Single are
    // conjugated, and those above Single are plain.
    const bool conjugated =
        bondType == BondType::Single ? isConjugatedSingleBond(typeI, typeJ) : bondType < BondType::Single;
    return conjugated ? BondClass::Conjugated : BondClass::Plain;
}

// Tries the sources in falling order of trust: a row for the exact types, a row for their
// equivalents, an estimate. For a negative bond type, a row of class AnyNegative comes before one
// of the bond's own class. The source recorded on the way out becomes the mark in the report.
StretchParameters findStretch(const MmffParameters& parameters, int typeI, int typeJ, int bondType, int bondClass) {
    const auto& table = parameters.bondRowTable;
    const BondRow* row = bondType < 0 ? findBondParamRow(table, BondClass::AnyNegative, typeI, typeJ) : nullptr;
    if (row == nullptr) row = findBondParamRow(table, bondClass, typeI, typeJ);
    if (row != nullptr) return {row->kb, row->r0};

    row = findBondParamRow(table, bondClass, mmffTypeProps(typeI).equiv[0], mmffTypeProps(typeJ).equiv[0]);
    if (row != nullptr) return {row->kb, row->r0, LengthSource::EquivalentRow};
    return estimateStretch(parameters, typeI, typeJ, bondType);
}

/// `forReport` receives every bond's parameters when the terms are to be listed.
State listBonds(FFContext& ctx, const MmffParameters& parameters, CountedVector<StretchParameters>& forReport) {
    // Even a capacity of 0 leaves room for one bond.
    const int capacity = std::max(ctx.bondCapacity, 1);
    ctx.terms.bondAtoms.reserve(ctx.nAtoms + ctx.nAtoms / 8);  // a tree, and some rings
    bool overflows = false;
    forEachBond(ctx, [&](int i, int j, int bondType) {
        // A ligand bond is listed only when one of its ends is a dummy atom; the others take up no
        // capacity.
        if (bondType == BondType::Ligand && !ctx.isDummy(i) && !ctx.isDummy(j)) return;
        // Once the list is full nothing more is appended, so the flag stays set for the rest of
        // the walk. With a capacity of 4, the fifth bond sets it, and the message says 5 > 4
        // however many bonds follow.
        overflows = ctx.terms.nQuarticBonds == capacity;
        if (overflows) return;
        const int bondClass = bondClassOf(typeOf(ctx, i), typeOf(ctx, j), bondType);
        const StretchParameters stretch = findStretch(parameters, typeOf(ctx, i), typeOf(ctx, j), bondType, bondClass);
        appendBond(ctx.terms, BondForm::Quartic, {i, j, stretch.kb, stretch.r0, bondClass});
        // Appended in step with the bond list, because printStretches() uses the position in this
        // vector as the number of the bond.
        if (reportsTerms(ctx)) forReport.push_back(stretch);
    });
    if (!overflows) return State::Success;
    mmPrintf("Warning: Too many bonds: %d > %d\n", capacity + 1, capacity);
    return State::OutOfMemory;
}

void printStretches(const FFContext& ctx, std::span<const StretchParameters> stretches) {
    // Both arrays are indexed by enumerator, so they must follow the order of LengthSource and
    // ConstantSource. The second mark also ends the line.
    constexpr std::array lengthMarks{"  ", "1 ", "* ", "*u", "*3"};
    constexpr std::array constantMarks{" \n", "+\n", "+l\n"};
    printQuarticStretchHeading();
    for (int bond = 0; bond < std::ssize(stretches); ++bond) {
        printQuarticStretch(ctx, bond, lengthMarks[static_cast<std::size_t>(stretches[bond].lengthSource)]);
        mmPutText(constantMarks[static_cast<std::size_t>(stretches[bond].constantSource)]);
    }
}

}  // namespace

// Lists the bonds first, then sets partial charges, van der Waals data and, if the file gave any
// rows, solvation. Each stage runs only if those before it succeeded.
State assignMmffBonds(FFContext& ctx, const MmffParameters& parameters) {
    if (reportsTerms(ctx)) mmPrintf("\nBond-Charge Increments\n");
    CountedVector<StretchParameters> stretches;
    State state = guardAllocation(noRoomForBonds, [&] {
        const State listed = listBonds(ctx, parameters, stretches);
        // Shares the guard of the bond list, so running out of memory here is reported as no room
        // for bonds.
        if (!failed(listed)) assignPartialCharges(ctx, parameters);
        return listed;
    });
    if (failed(state)) return state;

    // Declared outside the guard because the report below needs it after the assignment.
    CountedVector<int> typeOfClass;
    state = guardAllocation(noRoomForVdwTable, [&] { typeOfClass = assignVanDerWaals(ctx); });
    if (failed(state)) return state;

    if (reportsTerms(ctx)) {
        printStretches(ctx, stretches);
        printVdwPairs(ctx.nonbonded, typeOfClass);
    }
    // The table stays empty when no solvent was chosen, since readTermRows() then skips that
    // section.
    if (parameters.solventRowTable.empty()) return State::Success;
    return guardAllocation("Unable to allocate space for SOLVENT tables\n",
                           [&] { assignSolvationRows(ctx, parameters.solventRowTable); });
}

}  // namespace qlmin
