// The larger steps of the MMFF94 typer, in the order in which it takes them.
#pragma once

#include <span>

#include "typing/file_rules.h"
#include "typing/typing_run.h"

namespace qlmin {

/// Fills `ctx.terms.ligandPoints` and joins each point's members to its metal by eta bonds.
State listLigandPoints(TypingRun& run);
/// Refines terminal oxygens, carboxylates, amidinium groups and conjugated nitrogens.
void typeSpecialGroups(TypingRun& run);
/// Retypes the atoms of aromatic and of small rings. Aromatic bonds are marked in the bond table, not in the entries.
void typeRings(TypingRun& run, std::span<const AromaticRule> fileRules);
/// Corrects the groups whose conjugation or charge an aromatic ring has changed.
void fixChargedNitrogens(TypingRun& run);
void assignFormalCharges(const TypingRun& run);

}  // namespace qlmin
