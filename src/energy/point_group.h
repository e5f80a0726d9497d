// The molecule's point group as the variable map needs it: images, sites and one representative of every orbit.
#pragma once

#include <optional>
#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// A view of the operations and images that the run driver left in the molecule.
class PointGroup {
public:
    /// Nothing when symmetry is off, the group is C1, or the molecule's tables are not whole.
    static std::optional<PointGroup> of(const FFContext& ctx);

    int order() const { return molecule_->symGroupOrder; }
    Mat3 operation(int k) const;
    int image(int atom, int k) const;

    /// Projects onto the point, line or plane that the atom cannot leave without losing symmetry.
    Mat3 siteProjector(int atom) const;
    /// How many of the six rigid motions keep the symmetry.
    int rigidMotions() const;

private:
    explicit PointGroup(const MmMolecule& molecule) : molecule_(&molecule) {}

    const MmMolecule* molecule_;
};

/// Reorders the molecule's unique atoms and swaps them for images, so that as far as possible they are bonded to each
/// other.
void chooseUniqueAtoms(FFContext& ctx, const PointGroup& group);

/// Counted from 1.
inline std::span<int32_t> uniqueAtomIds(const FFContext& ctx) {
    return {ctx.molecule->uniqueAtoms, static_cast<std::size_t>(ctx.molecule->uniqueAtomCount)};
}

}  // namespace qlmin
