// What MMFF94's empirical rules know about the elements. An atomic number outside the table counts as a dummy atom.
#pragma once

#include <optional>

namespace qlmin {

/// Å.
double covalentRadius(int atomicNumber);
double electronegativity(int atomicNumber);
/// 1 to 4 for the 3d to 6d metals; the last two include the f block.
std::optional<int> transitionSeries(int atomicNumber);

}  // namespace qlmin
