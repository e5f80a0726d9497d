// Picks groups out of a set of approximate operations, and makes their matrices exact.
#pragma once

#include <functional>
#include <optional>

#include "symmetry/operation_search.h"

namespace qlsym {

/// Gives a group back, perhaps with better matrices, or nothing to refuse it.
using GroupFilter = std::function<std::optional<Group>(Group)>;

/// A group that passes the filter and that none of the other operations can join. The identity must come first; the
/// earlier an operation stands, the more it is preferred.
Group maximalSubgroup(std::span<const Operation> operations, Anchors anchors, const GroupFilter& filter);

/// The same group with the nearest matrices that multiply exactly; nothing if there are none nearby.
std::optional<Group> exactGroup(Group group, Anchors anchors);

}  // namespace qlsym
