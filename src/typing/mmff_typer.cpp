// The MMFF94 typer: the order of its steps, and those that are too small for a file of their own.
#include "support/constants.h"
#include "support/elements.h"
#include "support/messages.h"
#include "typing/line_notation.h"
#include "typing/mmff_rules.h"
#include "typing/mmff_steps.h"
#include "typing/mmff_type_props.h"
#include "typing/mmff_types.h"
#include "typing/rule_dump.h"
#include "typing/rule_matching.h"
#include "typing/type_hints.h"
#include "typing/typers.h"
#include "typing/x_types.h"

namespace qlmin {
namespace {

// This runs after the rule passes and replaces whatever they gave a dummy. Since Lig_ fits any
// atom, no dummy reaches giveXTypes untyped.
void typeLigandPoints(TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        if (run.ctx.isDummy(atom)) run.entries[atom].rule = findBestTypeRule(run.entries, {ligandPointRules}, atom);
    }
}

// A terminal hydrogen waits for typeHydrogens, which needs the final type of its heavy neighbour;
// one that has ligand entries is the exception.
bool takesExtraRules(const BondingEntry& entry) { return !entry.isTerminalHydrogen() || entry.ligands.count != 0; }

/// The rows of a parameter file may ask for the geometry of an atom that the built-in ones do not know.
void classifyUntypedAtoms(TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        BondingEntry& entry = run.entries[atom];
        if (entry.rule == nullptr && takesExtraRules(entry)) {
            entry.geometry = geometryFromBonds(bondsToRealAtoms(run, atom).all());
        }
    }
}

void giveXTypes(TypingRun& run) {
    const bool announces =
        run.prints(TypingReport::Summary) || (run.prints(1) && !(run.ctx.keyFlags & KeyFlag::Extend));
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        if (run.entries[atom].rule != nullptr || run.entries[atom].isTerminalHydrogen()) continue;
        ++run.nOutsideSet;
        // Running out of numbers is no error yet: the atom stays untyped, and a hint can still
        // type it in applyHintsAndLastXTypes before that step fails. Only a newly made type is
        // announced.
        if (assignXType(run, atom) == XTypeOrigin::Made && announces) reportUnknownType(run.ctx, atom);
    }
}

void typeHydroxylHydrogens(TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        BondingEntry& hydrogen = run.entries[atom];
        if (hydrogen.element != Element::H || hydrogen.type() != MmffType::AlcoholH || hydrogen.singles.count != 1)
            continue;
        // The hydrogen's one single bond leads to its oxygen, and hoTypes is matched against the
        // atom on the oxygen's far side. With no such atom, as in hydroxide, or no fitting row,
        // the hydrogen keeps AlcoholH.
        const NeighbourList& onOxygen = run.entries[hydrogen.singles.atoms[0]].singles;
        const int* other = std::ranges::find_if(onOxygen, [&](int neighbour) { return neighbour != atom; });
        if (other == onOxygen.end()) continue;
        if (const TypeRule* row = findLastTypeRule(run.entries, {hoTypes}, *other)) hydrogen.rule = row;
    }
}

/// Fails when an atom is left without a type.
State applyHintsAndLastXTypes(TypingRun& run, const FileRules& fileRules) {
    const RuleChain general{merckTypeRules.rows(), fileRules.general};
    const HintRules hintRules{general, general, {hTypes, fileRules.hydrogen}};
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        // The hint goes first, so it can type an atom that the rules left untyped before an x-type
        // is spent on it. Terminal hydrogens, which giveXTypes passes over, can get an x-type only
        // here.
        applyHint(run, hintRules, atom);
        if (run.typeOf(atom) != 0) continue;
        if (run.ctx.printLevel >= TypingReport::Summary) reportUnknownAtom(atom);
        ++run.nOutsideSet;
        if (assignXType(run, atom) == XTypeOrigin::Exhausted) return State::SetupFailed;
    }
    return State::Success;
}

/// The axis is the widest angle. The other bonds are marked aromatic, which gives them parameters of their own.
void markEquatorialBonds(const TypingRun& run, int centre) {
    const NeighbourList& neighbours = run.entries[centre].singles;
    // Only an angle above 100° can be the axis. An ideal bipyramid has one pair at 180° and three
    // at 120°, so the 180° pair wins and the other three of the five bonds are marked. Without
    // such an angle no bond changes.
    double widest = 100 / degreesPerRadian;
    std::optional<std::pair<int, int>> axis;
    for (const int* i = neighbours.begin(); i != neighbours.end(); ++i) {
        for (const int* k = i + 1; k != neighbours.end(); ++k) {
            const double angle = bondAngle(run.xyz[*i], run.xyz[centre], run.xyz[*k]);
            if (angle > widest) {
                widest = angle;
                axis = {*i, *k};
            }
        }
    }
    if (!axis) return;
    for (const int atom : neighbours) {
        if (atom != axis->first && atom != axis->second) run.ctx.bondTable.amendBond(centre, atom, BondType::Aromatic);
    }
}

void markBipyramids(const TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        const BondingEntry& entry = run.entries[atom];
        if (mmffTypeProps(entry.type()).geometry == Geometry::TrigonalBipyramidal &&
            entry.nConn == entry.singles.count && entry.nConn > 2) {
            markEquatorialBonds(run, atom);
        }
    }
}

// typeSpecialGroups needs the rules from applyRulePasses, and classifyUntypedAtoms must set
// geometries before the file's rows are matched. The x-types come last, because an atom that a row
// fits must not use up a number.
State typeByBonds(TypingRun& run, const FileRules& fileRules) {
    describeAtoms(run);
    closeBridges(run);
    if (const State state = listLigandPoints(run); failed(state)) return state;
    applyRulePasses(run, merckTypeRules);
    typeLigandPoints(run);
    typeSpecialGroups(run);
    classifyUntypedAtoms(run);
    applyExtraRules(run, {merckTypeRules.extras(), fileRules.general}, takesExtraRules);
    giveXTypes(run);
    return State::Success;
}

// The order matters: the ring census reads the types from typeByBonds, hydrogens need the heavy
// atoms' types after ring retyping, and typeHydroxylHydrogens needs the AlcoholH that
// typeHydrogens gives. markBipyramids follows ring typing and the charges, so that its aromatic
// marks cannot be taken for real ones there. storeTypes must follow the last type change.
State typeMolecule(TypingRun& run, const FileRules& fileRules) {
    if (run.prints(TypingReport::Dumps)) {
        mmPutText("Dumping MMFF Rules\n");
        dumpMerckRules(fileRules);
    }
    if (const State state = typeByBonds(run, fileRules); failed(state)) return state;

    if (run.prints(TypingReport::Summary)) mmPutText("DEBUG: doing SMIRC in xtomerck\n");
    if (const State state = perceiveRings(run); failed(state)) return state;
    typeRings(run, fileRules.aromatic);
    fixChargedNitrogens(run);

    typeHydrogens(run, {hTypes, fileRules.hydrogen});
    typeHydroxylHydrogens(run);
    if (const State state = applyHintsAndLastXTypes(run, fileRules); failed(state)) return state;

    assignFormalCharges(run);
    markBipyramids(run);
    storeTypes(run);
    if (const State state = reportLineNotation(run); failed(state)) return state;
    if (run.prints(TypingReport::Dumps)) dumpXTypes();
    return State::Success;
}

}  // namespace

TypingResult xtomerck(FFContext& ctx, const FileRules& fileRules, std::span<const Vec3> xyz) {
    return runTyper(ctx, xyz, [&](TypingRun& run) { return typeMolecule(run, fileRules); });
}

}  // namespace qlmin
