// The SYBYL typer and its rules (Clark, Cramer and Van Opdenbosch, J. Comput. Chem. 10, 982 (1989)).
#include "support/elements.h"
#include "support/hints.h"
#include "support/messages.h"
#include "typing/rule_dump.h"
#include "typing/rule_notation.h"
#include "typing/sybyl_types.h"
#include "typing/typers.h"
#include "typing/typing_run.h"
#include "typing/x_types.h"

namespace qlmin {
namespace {

using namespace notation;

constexpr auto rows = std::to_array({
    rule("****", noType, any),
    rule("C.3 ", SybylType::C3, C, single(any, any, any, any)),
    rule("C.2 ", SybylType::C2, C, single(any, any), dbl(any)),
    rule("C.ar", SybylType::CAr, C, single(any), aromatic(any, any)),
    rule("C.ar", SybylType::CAr, C, aromatic(any, any, any)),
    rule("C.1 ", SybylType::C1, C, single(any), aromatic(any)),
    rule("C.1 ", SybylType::C1, C, single(any), quadruple(any)),
    rule("C.1 ", SybylType::C1, C, single(any), triple(any)),
    groupEnd(),
    rule("O.3 ", SybylType::O3, O, single(any, any)),
    rule("O.2 ", SybylType::O2, O, single(any)),
    rule("O.2 ", SybylType::O2, O, dbl(any)),
    rule("O.2 ", SybylType::O2, O, aromatic(any)),
    groupEnd(),
    rule("N.4 ", SybylType::N4, N, single(any, any, any, any)),
    rule("N.3_", SybylType::NPl3, N, single(any, any, any)),
    rule("N.pl3", SybylType::NPl3, N, single(any), aromatic(any, any)),
    rule("N.pl3", SybylType::NPl3, N, aromatic(any, any, any)),
    rule("N.ar", SybylType::NAr, N, aromatic(any, any)),
    rule("N.ar", SybylType::NAr, N, single(any), aromatic(any)),
    rule("N.2 ", SybylType::N2, N, single(any), dbl(any)),
    rule("N.1 ", SybylType::N1, N, triple(any)),
    groupEnd(),
    rule("S.O2", SybylType::SO2, S, single(any, any), dbl(O, any)),
    rule("S.O ", SybylType::SO, S, single(any, any), dbl(O)),
    rule("S.3 ", SybylType::S3, S, single(any, any)),
    rule("S.2 ", SybylType::S2, S, dbl(any)),
    groupEnd(),
    rule("F   ", SybylType::F, F, single(any)),
    rule("Cl  ", SybylType::Cl, Cl, single(any)),
    rule("Br  ", SybylType::Br, Br, single(any)),
    rule("I   ", SybylType::I, I, single(any)),
    groupEnd(),
    passEnd,
    passEnd,
    passEnd,
    rule("H   ", SybylType::H, H, single(any)),
    rule("Li  ", SybylType::Li, Li, single(any)),
    rule("Na  ", SybylType::Na, Na, single(any)),
    rule("Al  ", SybylType::Al, Al, single(any, any, any, any)),
    rule("Si  ", SybylType::Si, Si, single(any, any, any, any)),
    rule("P.3 ", SybylType::P3, P, single(any, any, any)),
    rule("K   ", SybylType::K, K, single(any)),
    rule("Ca  ", SybylType::Ca, Ca, single(any, any)),
});

constexpr RuleTable sybylTypeRules(rows);

// Bonds alone do not tell the three kinds of nitrogen with three single bonds apart.
constexpr const TypeRule& undecidedNitrogen = named(rows, "N.3_");
constexpr TypeRule amideNitrogen = rule("N.am", SybylType::NAm, N, single(any, any, any));
constexpr TypeRule pyramidalNitrogen = rule("N.3 ", SybylType::N3, N, single(any, any, any));
constexpr TypeRule planarNitrogen = rule("N.pl3", SybylType::NPl3, N, single(any, any, any));

void dumpSybylRules() {
    mmPutText("\n Rules used in typing Sybyl atoms:\nGeneric:\n");
    dumpRuleTable({rows});
    mmPutText("\n");
}

const TypeRule& nitrogenFor(int hintCode) {
    switch (hintCode) {
    case -Geometry::Tetrahedral:
    case SybylType::N3: return pyramidalNitrogen;
    case SybylType::NAm: return amideNitrogen;
    default: return planarNitrogen;
    }
}

void decideNitrogens(TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        BondingEntry& entry = run.entries[atom];
        if (entry.rule == &undecidedNitrogen) entry.rule = &nitrogenFor(run.ctx.typing.atomTypes[atom]);
    }
}

void giveXTypes(TypingRun& run) {
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        if (run.entries[atom].rule != nullptr) continue;
        if (assignXType(run, atom) == XTypeOrigin::Made && run.ctx.printLevel >= TypingReport::Summary) {
            reportUnknownType(run.ctx, atom);
        }
    }
}

/// When there are no x-types left, an atom outside the rules keeps its hint code, and the code for no hint would
/// pass it off as C.3. Without a type it gets the estimates that an x-type would have got. Only such an atom is
/// touched: one that the C.3 row typed keeps its type, whatever else its row in the bond table holds.
int typeOutsideRules(const TypingRun& run, int atom, int hintCode) {
    const FFContext& ctx = run.ctx;
    if (hintCode != noHint || (ctx.atomicNumbers[atom] == Element::C && ctx.bondTable.degree(atom) == 4)) {
        return hintCode;
    }
    return ctx.isDummy(atom) ? SybylType::LigandPoint : SybylType::None;
}

/// An atom without a rule keeps its hint code.
void storeSybylTypes(TypingRun& run) {
    AtomTyping& typing = run.ctx.typing;
    for (int atom = 0; atom < run.ctx.nAtoms; ++atom) {
        const BondingEntry& entry = run.entries[atom];
        if (entry.rule == nullptr) {
            typing.typeNames[atom] = sybylTypeLabel(typing.atomTypes[atom], entry.element);
            typing.atomTypes[atom] = typeOutsideRules(run, atom, typing.atomTypes[atom]);
            ++run.nOutsideSet;
        } else {
            typing.typeNames[atom] = entry.rule->name;
            typing.atomTypes[atom] = run.ctx.isDummy(atom) ? SybylType::LigandPoint : entry.rule->type;
        }
    }
}

State typeMolecule(TypingRun& run) {
    if (run.prints(TypingReport::Dumps)) {
        mmPutText("Dumping Sybyl Rules\n");
        dumpSybylRules();
    }
    describeAtoms(run);
    applyRulePasses(run, sybylTypeRules);
    decideNitrogens(run);
    applyExtraRules(run, {sybylTypeRules.extras()});
    giveXTypes(run);
    storeSybylTypes(run);
    return State::Success;
}

}  // namespace

TypingResult xtosybyl(FFContext& ctx, std::span<const Vec3> xyz) { return runTyper(ctx, xyz, typeMolecule); }

}  // namespace qlmin
