// What an evaluation is asked for.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "energy/evaluation.h"
#include "energy/pair_classes.h"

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
        Unmoved = 0x20000,       ///< the atoms are where the last evaluation had them
    };
};

/// One call: its point, its request, and the evaluations that the groups of terms get from them.
struct EnergyCall {
    FFContext& ctx;
    std::span<const Vec3> xyz;
    uint32_t request;

    bool has(uint32_t option) const { return request & option; }
    double& slot(int place) const { return ctx.energy.energyComponents[place]; }

    /// Without a pattern there are no second derivatives.
    Derivatives level() const {
        const uint32_t asked = request & Request::LevelMask;
        if (asked == Request::Energy) return Derivatives::None;
        return asked == Request::Gradient || ctx.hessian.nHessPairs < 0 ? Derivatives::First : Derivatives::Second;
    }

    /// The last class that is summed pair by pair.
    PairClass outermostClass() const {
        const uint32_t count =
            (request & Request::ClassCountMask) >> std::countr_zero(uint32_t{Request::ClassCountMask});
        if (count == 0 && has(Request::SkipBends | Request::NoDefaultClasses)) return PairClass::None;
        if (count > 0 && PairClass(count) < PairClass::Mid) return PairClass(count);
        return has(Request::UseFarModel) ? PairClass::Mid : PairClass::Far;
    }

    /// For terms that add to a gradient buffer, and to the second derivatives only if `curved`.
    Evaluation into(int buffer, bool curved = true) const {
        return {xyz, curved ? level() : std::min(level(), Derivatives::First), ctx.energy.gradientBuffers[buffer],
                ctx.hessian};
    }

    void clear(int buffer) const {
        if (level() != Derivatives::None) std::ranges::fill(ctx.energy.gradientBuffers[buffer], Vec3{});
    }
};

// The least `Mtype` at which terms add second derivatives.
inline constexpr int mtypeForBends = 2;
inline constexpr int mtypeForPairs = 2;
inline constexpr int mtypeForFourAtoms = 3;

}  // namespace qlmin
