// The set-up of the SYBYL force field: Clark, Cramer and Van Opdenbosch, J. Comput. Chem. 10, 982 (1989).
#include <optional>

#include "forcefield/set_up.h"
#include "forcefield/set_up_steps.h"
#include "forcefield/sybyl/sybyl_terms.h"
#include "typing/typers.h"

namespace qlmin {
namespace {

/// Each step reads its blocks of the file, which is opened afresh for every molecule, and builds its terms.
class SybylSetUp {
public:
    SybylSetUp(FFContext& ctx, std::span<const Vec3> xyz) : ctx_(ctx), xyz_(xyz) {}

    // Has to run first: it opens file_ and creates terms_, which the later steps dereference
    // without a check. The table is built under a second guard, so that running out of memory
    // there gets its own message.
    State sybylStretchVdwTerms() {
        const State state = guardAllocation(noRoomForBonds, [&] {
            file_ = openFileByDescriptor("SYBYL parameter file");
            if (!file_) return explained(State::SetupFailed, "Can't find sybyl parameter file\n");
            if (failed(readStretchAndVdwBlocks(*file_, parameters_))) return State::SetupFailed;
            if (listsRows()) listStretchRows(parameters_);
            terms_.emplace(ctx_, xyz_, parameters_).addStretches();
            return State::Success;
        });
        return failed(state) ? state : guardAllocation(noRoomForVdwTable, [&] { terms_->addVdwTable(); });
    }

    State sybylBendOopTerms() {
        return guardAllocation(noRoomForAngles, [&] {
            if (failed(readBendAndOopBlocks(*file_, parameters_))) return State::SetupFailed;
            if (listsRows()) listBendAndOopRows(parameters_);
            terms_->addBendsAndOop();
            return State::Success;
        });
    }

    // The 1-4 pairs are listed only once the torsions are in place, and the torsions are printed
    // only if both steps succeeded.
    State sybylTorsionTerms() {
        State state = guardAllocation(noRoomForTorsions, [&] {
            if (failed(readTorsionBlock(*file_, parameters_))) return State::SetupFailed;
            if (listsRows()) listTorsionRows(parameters_);
            terms_->addTorsions();
            return State::Success;
        });
        if (!failed(state)) state = list14Pairs(ctx_);
        if (!failed(state)) terms_->printTorsions();
        return state;
    }

    // Before terms_ exists, nothing can have been estimated, so the answer is false.
    bool usedExtensions() const { return terms_ && terms_->usedExtensions(); }

private:
    bool listsRows() const { return ctx_.keywordPrintLevel() >= 6; }

    FFContext& ctx_;
    std::span<const Vec3> xyz_;
    std::optional<TextFile> file_;
    SybylParameters parameters_;
    // Built from the members above. Being declared last, it is destroyed before them.
    std::optional<SybylTerms> terms_;
};

}  // namespace

// The atoms have to be typed first, since rows are looked up by type. A failure in typing or in
// the stretch step returns with usedExtensions at its default of false, while later results carry
// the flag, even on failure. The torsion step is skipped if the bends failed.
SetupResult setUpSybyl(FFContext& ctx, std::span<const Vec3> xyz) {
    const TypingResult typing = xtosybyl(ctx, xyz);
    if (failed(typing.state)) return {typing.state};

    SybylSetUp setUp(ctx, xyz);
    State state = setUp.sybylStretchVdwTerms();
    if (failed(state)) return {explained(state, "Error in Determining Sybyl Bond terms\n")};

    state = setUp.sybylBendOopTerms();
    if (!failed(state)) state = setUp.sybylTorsionTerms();
    return {explained(state, parametersNotFound), setUp.usedExtensions()};
}

}  // namespace qlmin
