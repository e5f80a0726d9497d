// Finds the row behind a type number, a symbol or a charge such as "+3".
#include "typing/type_hints.h"

#include "support/elements.h"
#include "support/hints.h"
#include "support/messages.h"
#include "typing/rule_matching.h"

namespace qlmin {
namespace {

// Points an atom's bonding entry at the rule row that its hint selects. applyHint decodes the hint
// as a type number or as an entry of the molecule's text table, chooses the chain to search and
// passes both on. The number and text paths share findHintedRule and change nothing but the
// entry's rule, so a hint that cannot be used leaves the atom's earlier rule standing. The run's
// entries must be filled first, because patterns are matched against them.
constexpr int hintPrintLevel = 2;

enum class Fit { Required, Preferred };

/// The last of the wanted rows that matches the atom or, where that is merely preferred, the first of them.
template <class Wanted>
const TypeRule* findHintedRule(const TypingRun& run, const RuleChain& rules, int atom, Fit fit, Wanted wanted) {
    const TypeRule* found = nullptr;
    for (const Rules part : rules.parts()) {
        for (const TypeRule& row : part) {
            if (row.type <= 0 || !wanted(row)) continue;
            // With Preferred, the first wanted row is taken unmatched, and a later one replaces it
            // only if it fits. Of wanted rows A, B and C where only B fits, B wins; where none
            // fits, A stays. Required gives null in that second case.
            const bool standsIn = found == nullptr && fit == Fit::Preferred;
            if (standsIn || matchTypeRule(run.entries, run.entries[atom], row.pattern)) found = &row;
        }
    }
    return found;
}

const TypeRule* findByText(const TypingRun& run, const RuleChain& rules, int atom, std::string_view text) {
    // A charge is looked for anywhere in the symbol, so "+3" can hit rows of several elements.
    // That is why the atom must really fit the row here, while a full symbol is obeyed even
    // without a fit.
    if (text.starts_with('+') || text.starts_with('-')) {
        return findHintedRule(run, rules, atom, Fit::Required, [&](const TypeRule& row) {
            return row.pattern.element >= 0 && row.symbol().find(text) != std::string_view::npos;
        });
    }
    // The named group ends count too: they are the only way to ask for a ring type such as "NPD+".
    return findHintedRule(run, rules, atom, Fit::Preferred, [&](const TypeRule& row) { return row.symbol() == text; });
}

void applyTextHint(TypingRun& run, const RuleChain& rules, int atom, int hintEntry) {
    const FFContext& ctx = run.ctx;
    const MmMolecule& molecule = *ctx.molecule;
    const char* text = hintEntry < molecule.hintCount ? getHintStr(hintEntry, molecule.hintTable) : nullptr;
    if (text == nullptr) {
        mmPrintf("WARNING: unknown hint for atom %s (%d)\n", ctx.label(atom), hintEntry);
        return;
    }
    const TypeRule* row = findByText(run, rules, atom, text);
    if (row == nullptr) {
        mmPrintf("  Cannot use hint '%s'for atom '%s'\n", text, ctx.label(atom));
        return;
    }
    run.entries[atom].rule = row;
    if (ctx.printLevel >= hintPrintLevel) {
        mmPrintf("  Using hint '%s' for atom %4s(%4s)\n", text, ctx.label(atom), row->name.data());
    }
}

void applyNumberHint(TypingRun& run, const RuleChain& rules, int atom, int type) {
    const FFContext& ctx = run.ctx;
    const TypeRule* row = findHintedRule(run, rules, atom, Fit::Preferred, [&](const TypeRule& candidate) {
        // A negative element marks a divider or a row that tests the atom's current type; neither
        // can be asked for by number.
        return candidate.pattern.element >= 0 && candidate.type == type;
    });
    if (row == nullptr) {
        mmPrintf("  Cannot use hint '%d'for %s\n", type, ctx.label(atom));
        return;
    }
    run.entries[atom].rule = row;
    if (ctx.printLevel >= hintPrintLevel) {
        mmPrintf("  Using hint '%d' for atom %4s(%4s)\n", type, ctx.label(atom), row->name.data());
    }
}

}  // namespace

bool hasHint(const FFContext& ctx, int atom) {
    return ctx.atomicNumbers[atom] > 0 && ctx.atomHints[atom] < typeHintBase;
}

void applyHint(TypingRun& run, const HintRules& rules, int atom) {
    if (!hasHint(run.ctx, atom)) return;
    const int hint = run.ctx.atomHints[atom];
    if (const auto type = hintedType(hint)) {
        // The element comes from the bonding entry. Text hints make no such distinction and search
        // one chain for all elements.
        const bool isHydrogen = run.entries[atom].element == Element::H;
        applyNumberHint(run, isHydrogen ? rules.hydrogensByNumber : rules.byNumber, atom, *type);
    } else if (const auto entry = hintedEntry(hint)) {
        applyTextHint(run, rules.bySymbol, atom, *entry);
    }
}

}  // namespace qlmin
