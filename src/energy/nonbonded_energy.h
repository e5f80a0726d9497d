// The non-bonded part of an evaluation: each class with its kernel, energy slots and gradient buffer.
#pragma once

#include "energy/request.h"

namespace qlmin {

void calcNonbondedClasses(const EnergyCall& call);
/// Evaluates all classes, whatever the class count of the request.
void calcNonbondedMultipole(const EnergyCall& call);

}  // namespace qlmin
