// Takes out of the energy what cannot change: the terms that lie among frozen atoms or inside one rigid group.
#pragma once

#include "context/ff_context.h"

namespace qlmin {

/// `saved`, the copy from which the force field will be restored, receives the counts for the report of the terms.
void hideRigidTerms(FFContext& ctx, UnconstrainedForceField& saved);

}  // namespace qlmin
