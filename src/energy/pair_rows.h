// Walks pair lists row by row, alongside a loop over the lower atom.
#pragma once

#include <cstdint>

#include "context/ff_context.h"

namespace qlmin {

class PairRows {
public:
    explicit PairRows(const PairList& list)
        : next_(list.pairKeys.data()), end_(next_ + list.pairKeys.size()), stride_(list.keyStride) {}

    /// Calls visit(high) for the partners of `low`. Ask for every atom once, in ascending order.
    template <class Visit>
    void forEachPartner(int low, Visit&& visit) {
        const uint32_t rowStart = stride_ * static_cast<uint32_t>(low);
        for (; next_ != end_ && *next_ - rowStart < stride_; ++next_) visit(static_cast<int>(*next_ - rowStart));
    }

private:
    const uint32_t* next_;
    const uint32_t* end_;
    uint32_t stride_;
};

/// While constraints are installed under PARTIAL, the pairs inside a frozen or rigid group are in no class.
inline bool dropsGroupPairs(const FFContext& ctx) { return ctx.unconstrained && (ctx.keyFlags & KeyFlag::Partial); }

/// The pairs that are in no class, because they are excluded or inside one group.
class ClasslessRows {
public:
    explicit ClasslessRows(const FFContext& ctx) : ctx_(ctx), excluded_(ctx.pairs.excludedPairs) {}

    /// May visit a partner twice.
    template <class Visit>
    void forEachPartner(int low, Visit&& visit) {
        excluded_.forEachPartner(low, visit);
        if (!dropsGroupPairs(ctx_) || !ctx_.inOneGroup(low)) return;
        for (int high = low + 1; high < ctx_.nAtoms; ++high) {
            if (ctx_.inOneGroup(low, high)) visit(high);
        }
    }

private:
    const FFContext& ctx_;
    PairRows excluded_;
};

/// The far class has no list: it holds every pair but these.
class NotFarRows {
public:
    explicit NotFarRows(const FFContext& ctx)
        : classless_(ctx), touch_(ctx.pairs.touchPairs), near_(ctx.pairs.nearPairs), mid_(ctx.pairs.midPairs) {}

    template <class Visit>
    void forEachPartner(int low, Visit&& visit) {
        classless_.forEachPartner(low, visit);
        touch_.forEachPartner(low, visit);
        near_.forEachPartner(low, visit);
        mid_.forEachPartner(low, visit);
    }

private:
    ClasslessRows classless_;
    PairRows touch_, near_, mid_;
};

}  // namespace qlmin
