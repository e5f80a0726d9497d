// One evaluation of a force field: energy components, gradient and second derivatives.
#pragma once

#include <cstdint>
#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// The request word: a derivative level and options.
struct Request {
    enum : uint32_t {
        Energy = 0,
        Gradient = 1,
        Hessian = 2,
        Preconditioner = 3,  ///< also fills `ctx.pcg`
        LevelMask = 0xF,
        Reclassify = 0x10,
        UseFarModel = 0x20,
        StoreFarModel = 0x40,
        PatternOnly = 0x80,      ///< no second derivatives of the pairs outside the pattern
        StretchesApart = 0x100,  ///< their gradient goes to the constraints' buffer
        SkipBends = 0x200,       ///< and out-of-plane terms
        NoDefaultClasses = 0x400,
        ClassCountMask = 0xF000,
        SkipTorsions = 0x10000,  ///< and 1-4 pairs
    };
};

/// What a re-classification found.
struct ClassChanges {
    bool any = false;
    bool touchBoundary = false;  ///< the preconditioner's pattern is out of date
};

/// Evaluates Cartesian coordinates in atom order, whatever the variable map; the results are in `ctx.energy` and
/// `ctx.hessian`. Only a re-classification or a stale pattern allocates.
ClassChanges calcCartesian(FFContext& ctx, std::span<const Vec3> xyz, uint32_t request);

/// Evaluates a variable vector. From level 1 on, `gradient` receives the gradient over the variables.
ClassChanges calcEG(FFContext& ctx, std::span<const Vec3> variables, std::span<Vec3> gradient, uint32_t request);

inline double totalEnergy(const FFContext& ctx) { return ctx.energy.energyComponents[Slot::Total]; }

}  // namespace qlmin
