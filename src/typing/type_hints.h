// Lets the host overrule a typer for single atoms.
#pragma once

#include "typing/typing_run.h"

namespace qlmin {

/// Where hints are looked up.
struct HintRules {
    RuleChain bySymbol;
    RuleChain byNumber;
    RuleChain hydrogensByNumber;
};

bool hasHint(const FFContext& ctx, int atom);
/// Gives the atom the row that its hint names, if it has a hint. Says so when there is no such row.
void applyHint(TypingRun& run, const HintRules& rules, int atom);

}  // namespace qlmin
