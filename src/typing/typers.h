// The three typers. Each fills `ctx.typing`, and the first two may amend the molecule's bond table.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "typing/file_rules.h"

namespace qlmin {

struct TypingResult {
    State state = State::Success;
    int nOutsideSet = 0;  ///< atoms that no rule typed
};

/// Also lists the ligand points in `ctx.terms`.
TypingResult xtomerck(FFContext& ctx, const FileRules& fileRules, std::span<const Vec3> xyz);
TypingResult xtocharmm(FFContext& ctx, const FileRules& fileRules);
TypingResult xtosybyl(FFContext& ctx, std::span<const Vec3> xyz);

}  // namespace qlmin
