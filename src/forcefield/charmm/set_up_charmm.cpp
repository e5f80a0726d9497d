// The set-up of CHARMM, of which only the bond stretches and the van der Waals terms are supported.
#include <memory>
#include <string>
#include <utility>

#include "forcefield/charmm/charmm_file.h"
#include "forcefield/connectivity.h"
#include "forcefield/lennard_jones_table.h"
#include "forcefield/set_up.h"
#include "forcefield/set_up_steps.h"
#include "forcefield/term_reports.h"
#include "support/elements.h"
#include "support/text.h"
#include "typing/typers.h"

namespace qlmin {
namespace {

struct LoadedFile {
    std::string path;
    TextFile text;  ///< kept for a molecule with the other setting of EXTEND
    bool extended;
    CharmmParameters parameters;
};

/// Holds only a file with which a set-up has succeeded, so that one that failed can be mended and tried again.
std::unique_ptr<LoadedFile>& cachedFile() {
    static std::unique_ptr<LoadedFile> file;
    return file;
}

/// Leaves `fresh` empty when the cached file serves.
State loadFile(uint32_t keyFlags, std::unique_ptr<LoadedFile>& fresh) {
    std::string path = resolveFileName("CHARMM Parameter file");
    const bool extended = keyFlags & KeyFlag::Extend;
    const LoadedFile* cached = cachedFile() && cachedFile()->path == path ? cachedFile().get() : nullptr;
    if (cached != nullptr && cached->extended == extended) return State::Success;

    std::optional<TextFile> text = cached != nullptr ? cached->text : readTextFile(path);
    if (!text) {
        mmPrintf("Error opening CHARMM parameter file\n");
        return explained(State::SetupFailed, charmmFileNotRead);
    }
    fresh = std::make_unique<LoadedFile>(LoadedFile{std::move(path), std::move(*text), extended, {}});
    const State state = readCharmmParams(fresh->text, keyFlags, fresh->parameters);
    if (failed(state)) cachedFile().reset();
    return state;
}

/// The name of the atom's type; for an atom that no rule typed, which has none, its element and number.
std::string typeOrAtomName(const FFContext& ctx, const CharmmParameters& parameters, int atom) {
    const char* name = parameters.dictionary.nameOf(ctx.typing.atomTypes[atom]);
    return *name != '\0' ? name : formatText("%s (%d)", elementSymbol(ctx.atomicNumbers[atom]), atom + 1);
}

State addStretch(FFContext& ctx, const CharmmParameters& parameters, int i, int j, int bondType) {
    if (bondType < BondType::Bridge) {
        return explained(State::SetupFailed, "WARNING: Ligand Points not implemented in CHARMM\n");
    }
    // The rules list the lower type first.
    const auto [low, high] = ctx.typing.atomTypes[i] <= ctx.typing.atomTypes[j] ? std::pair(i, j) : std::pair(j, i);
    const CharmmBondRule* rule = parameters.findCharmmBondRule(ctx.typing.atomTypes[low], ctx.typing.atomTypes[high]);
    if (rule == nullptr) {
        mmPrintf("WARNING: Unparamerized bond '%s'-'%s'\n", typeOrAtomName(ctx, parameters, low).c_str(),
                 typeOrAtomName(ctx, parameters, high).c_str());
        return State::SetupFailed;
    }
    appendBond(ctx.terms, BondForm::Quartic, {i, j, rule->bondK, rule->bondR0});
    return State::Success;
}

void printTerms(const FFContext& ctx, std::span<const int> typeOfClass) {
    printQuarticStretchHeading();
    for (int bond = 0; bond < ctx.terms.nQuarticBonds; ++bond) printQuarticStretch(ctx, bond, " \n");
    printVdwPairs(ctx.nonbonded, typeOfClass);
}

State charmmStretchVdwTerms(FFContext& ctx, const CharmmParameters& parameters) {
    const State state = guardAllocation(noRoomForBonds, [&] {
        ctx.nonbonded.charges.assign(ctx.nAtoms, 0);
        State added = State::Success;
        forEachBond(ctx, [&](int i, int j, int bondType) {
            if (!failed(added)) added = addStretch(ctx, parameters, i, j, bondType);
        });
        return added;
    });
    if (failed(state)) return state;

    return guardAllocation(noRoomForVdwTable, [&] {
        const CountedVector<int> types = assignVdwClasses(ctx.nonbonded, ctx.typing.atomTypes);
        fillLennardJonesTable(ctx, types, {.closingNote = 2}, [&](int a, int b) {
            return combine(parameters.vdwOfType(types[a]), parameters.vdwOfType(types[b]));
        });
        if (reportsTerms(ctx)) printTerms(ctx, types);
    });
}

SetupResult typeAndBuild(FFContext& ctx, const CharmmParameters& parameters) {
    if (const State state = clearFormalCharges(ctx); failed(state)) return {state};
    const TypingResult typed = xtocharmm(ctx, parameters.rules);
    if (failed(typed.state)) return {explained(typed.state, typesNotAssigned)};
    const bool outsideSet = typed.nOutsideSet > 0;
    if (outsideSet) {
        if (ctx.printLevel > 1)
            mmPrintf("Notice: %d atoms are not found in current parameter set\n", typed.nOutsideSet);
        // Without leave to estimate, the stage stops before anything is evaluated; with it, such an atom's bonds
        // have no row, and EXTEND goes on to SYBYL.
        if (!(ctx.keyFlags & (KeyFlag::Extend | KeyFlag::DefZero | KeyFlag::FMissing))) return {State::Success, true};
    }
    return {explained(charmmStretchVdwTerms(ctx, parameters), parametersNotFound), outsideSet};
}

}  // namespace

SetupResult setUpCharmm(FFContext& ctx) {
    std::unique_ptr<LoadedFile> fresh;
    const State state =
        guardAllocation("Unable to allocate memory for charmm dictionary\nError finding charmm parameters\n",
                        [&] { return loadFile(ctx.keyFlags, fresh); });
    if (failed(state)) return {state, true};

    const SetupResult built = typeAndBuild(ctx, (fresh ? fresh : cachedFile())->parameters);
    // Atoms outside the rules may be mended by rows added to the file, too.
    if (fresh && !failed(built.state) && !built.usedExtensions) cachedFile() = std::move(fresh);
    return built;
}

}  // namespace qlmin
