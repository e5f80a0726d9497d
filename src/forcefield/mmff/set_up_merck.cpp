// The MMFF94 set-up of one molecule, and the process-wide cache of the parameter file behind it.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "forcefield/mmff/parameter_file.h"
#include "forcefield/mmff/terms.h"
#include "forcefield/set_up.h"
#include "forcefield/set_up_steps.h"
#include "support/messages.h"
#include "typing/typers.h"

namespace qlmin {
namespace {

/// One reading of the file.
struct CachedFile {
    // The key of the cache: a set-up reuses a reading only when its whole choice is equal.
    MmffFileChoice choice;
    MmffParameters parameters;
    bool hasServed = false;  ///< a set-up with it has succeeded
};

/// The reading whose types are in use comes first.
std::vector<std::unique_ptr<CachedFile>>& cachedFiles() {
    static std::vector<std::unique_ptr<CachedFile>> files;
    return files;
}

// No value means an unknown method, whereas SolventSection::None is a valid answer. Sm50r and
// Sm50rCheap give the same section, and so they share one cached reading.
std::optional<SolventSection> solventSectionOf(Solvation method) {
    switch (method) {
    case Solvation::None: return SolventSection::None;
    case Solvation::SasaFg: return SolventSection::SasaFg;
    case Solvation::Sm50r:
    case Solvation::Sm50rCheap: return SolventSection::SasaCt;
    default: return std::nullopt;
    }
}

// A reading enters the cache only when it has succeeded. After a failure the cache is as it was,
// and the next set-up that makes the same choice opens the file again.
MmffReading readIntoCache(const MmffFileChoice& choice, UnknownSections unknownSections) {
    std::optional<TextFile> file = openFileByDescriptor("MMFF94");
    if (!file) {
        mmPrintf("Error opening MMFF94 parameter file\n");
        return {State::SetupFailed};
    }
    auto reading = std::make_unique<CachedFile>();
    reading->choice = choice;
    const MmffReading read = readMerckParams(*file, choice, unknownSections, reading->parameters);
    if (!failed(read.state)) cachedFiles().push_back(std::move(reading));
    return read;
}

/// Brings the reading that the keywords ask for to the front of the cache.
State selectParameters(const FFContext& ctx) {
    const Solvation method = solvationOf(ctx.keyFlags2);
    const std::optional<SolventSection> solvent = solventSectionOf(method);
    if (!solvent) {
        mmPrintf("Unknown solvent method %d\n", static_cast<int>(method));
        return explained(State::SetupFailed, parametersNotFound);
    }
    const MmffFileChoice choice{.mmff94s = (ctx.keyFlags2 & KeyFlag2::Mmff94s) != 0,
                                .extend = (ctx.keyFlags & KeyFlag::Extend) != 0,
                                .solvent = *solvent};

    auto& files = cachedFiles();
    auto wanted = std::ranges::find_if(files, [&](const auto& file) { return file->choice == choice; });
    if (wanted == files.end()) {
        // The print level is no part of the choice, so unknown sections can be reported only when
        // the file is really read, not when a cached reading serves.
        const bool oddPrintLevel = ctx.keywordPrintLevel() % 2 != 0;
        bool inTypingRules = false;
        const State state = guardAllocation(noRoomForBondRows, [&] {
            const MmffReading read =
                readIntoCache(choice, oddPrintLevel ? UnknownSections::Reported : UnknownSections::Ignored);
            // Handed out of the lambda because the explanation depends on where the reading
            // failed. If an allocation fails before this line, the flag stays false and the
            // failure counts as missing parameters.
            inTypingRules = read.inTypingRules;
            return read.state;
        });
        if (failed(state)) return explained(state, inTypingRules ? typesNotAssigned : parametersNotFound);
        // push_back may have moved the vector's storage, so the iterator is taken afresh; the new
        // reading is the last one.
        wanted = files.end() - 1;
    } else if (wanted == files.begin()) {
        return State::Success;
    }
    // For the first reading of all this swaps the element with itself. The cache holds pointers,
    // so neither a swap nor growth moves a CachedFile.
    std::iter_swap(files.begin(), wanted);
    // Has to follow every change of the front element, since the early return above relies on the
    // front reading's types being in use.
    useFileTypes(files.front()->parameters.types, files.front()->parameters.highestType);
    return State::Success;
}

void noteAddedTypes(const FFContext& ctx, int nOutsideSet) {
    const auto nAdded = static_cast<int>(std::ranges::count_if(ctx.typing.atomTypes, isAddedType));
    if (nOutsideSet > 0) mmPrintf("Notice: %d atoms are not found in current parameter set\n", nOutsideSet);
    // Printed only when some added types are not already covered by the first notice: with 2 atoms
    // outside the set and 2 added there is one notice, with 2 and 5 there are both.
    if (nAdded > nOutsideSet) mmPrintf("Notice: %d atoms are not in the orignal MMFF94 set\n", nAdded);
    if (nOutsideSet > 0 || nAdded > 0) mmPrintf("\n");
}

SetupResult typeAtoms(FFContext& ctx, const FileRules& rules, std::span<const Vec3> xyz) {
    if (const State state = clearFormalCharges(ctx); failed(state)) return {state};

    const TypingResult typed = xtomerck(ctx, rules, xyz);
    if (failed(typed.state)) return {explained(typed.state, typesNotAssigned)};
    if (ctx.printLevel > 1) noteAddedTypes(ctx, typed.nOutsideSet);
    return {State::Success, typed.nOutsideSet > 0};
}

// Works in three groups, bonds, angles and torsions, and stops at the first that fails. The counts
// are announced just before the group that uses them, and only until a set-up with this reading
// has succeeded.
State assignTerms(FFContext& ctx, const CachedFile& file, std::span<const Vec3> xyz) {
    const LineCounts& lines = file.parameters.lineCounts;
    const auto announce = [&](int count, const char* kind) {
        if (!file.hasServed && ctx.keywordPrintLevel() >= 6) mmPrintf("   Reading in %d %s rules\n", count, kind);
    };
    announce(lines.bond, "bond-stretch");
    announce(lines.bndk, "backup stretch");
    announce(lines.charge, "charge increment");
    if (const State state = assignMmffBonds(ctx, file.parameters); failed(state)) return state;

    announce(lines.angle, "angle");
    announce(lines.stbn, "stretch-bend");
    announce(lines.oop, "out-of-plane");
    if (const State state = assignMmffAngles(ctx, file.parameters, xyz); failed(state)) return state;

    announce(lines.torsion, "torsion");
    return assignMmffTorsions(ctx, file.parameters);
}

}  // namespace

SetupResult setUpMerck(FFContext& ctx, std::span<const Vec3> xyz) {
    if (const State state = selectParameters(ctx); failed(state)) return {state, true};
    // The front element exists here, because selectParameters() succeeds only with the wanted
    // reading in that place.
    CachedFile& file = *cachedFiles().front();
    SetupResult result = typeAtoms(ctx, file.parameters.rules, xyz);
    if (failed(result.state)) return result;

    result.state = explained(assignTerms(ctx, file, xyz), parametersNotFound);
    // Set only after all terms are assigned, so a molecule that fails leaves the announcements on
    // for the next one.
    if (!failed(result.state)) file.hasServed = true;
    return result;
}

}  // namespace qlmin

// Ends the life of every cached reading, so no reference to its parameters may be used afterwards;
// the next set-up reads the file again.
void freeFmercks() { qlmin::cachedFiles().clear(); }
