// The CHARMM typer. It takes no x-types: CHARMM has no parameters for them, and whether one exists depends on the
// molecules that came before. An atom that no rule types is left without a type, and counted.
#include "support/messages.h"
#include "typing/charmm_rules.h"
#include "typing/rule_dump.h"
#include "typing/type_hints.h"
#include "typing/typers.h"
#include "typing/typing_run.h"

namespace qlmin {
namespace {

bool isOutsideSet(const BondingEntry& entry, const FFContext& ctx, int atom) {
    return entry.rule == nullptr && !entry.isTerminalHydrogen() && !hasHint(ctx, atom);
}

/// Heavy atoms that no rule typed and no hint will: they have no type in this parameter set. Hydrogens and hinted
/// atoms still have their turn.
void countAtomsOutsideSet(TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        if (isOutsideSet(run.entries[atom], run.ctx, atom)) ++run.nOutsideSet;
    }
}

State applyHints(TypingRun& run, const HintRules& rules) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        if (isOutsideSet(run.entries[atom], run.ctx, atom)) continue;
        applyHint(run, rules, atom);
        if (run.entries[atom].rule != nullptr) continue;
        reportUnknownAtom(atom);
        return State::SetupFailed;
    }
    return State::Success;
}

State typeMolecule(TypingRun& run, const FileRules& fileRules) {
    const RuleChain extras{charmmTypeRules.extras(), fileRules.general};
    const RuleChain general{charmmTypeRules.rows(), fileRules.general};
    const RuleChain hydrogens{charmmHTypes, fileRules.hydrogen};
    if (run.prints(TypingReport::Dumps)) {
        mmPutText("Dumping MMFF Rules\n");
        dumpMerckRules({RuleSet::Mmff});
    }
    describeAtoms(run);
    closeBridges(run);
    applyRulePasses(run, charmmTypeRules);
    applyExtraRules(run, extras);
    countAtomsOutsideSet(run);
    if (const State state = perceiveRings(run); failed(state)) return state;
    typeHydrogens(run, hydrogens);
    if (const State state = applyHints(run, {extras, general, hydrogens}); failed(state)) return state;
    run.ctx.typing.formalCharges.assign(run.ctx.nAtoms, 0.0);
    storeTypes(run);
    return State::Success;
}

}  // namespace

TypingResult xtocharmm(FFContext& ctx, const FileRules& fileRules) {
    return runTyper(ctx, {}, [&](TypingRun& run) { return typeMolecule(run, fileRules); });
}

}  // namespace qlmin
