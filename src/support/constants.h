// Conversion factors, to the digits that the force fields were fitted with.
#pragma once

#include <numbers>

namespace qlmin {

inline constexpr double kcalPerMdyneAngstrom = 143.9325;  ///< md/Å to kcal/mol/Å²
inline constexpr double bendUnit = 0.043844;              ///< md·Å/rad² to kcal/mol/deg²
inline constexpr double mmffBendUnit = 0.021922175;       ///< half of that, to the digits of MMFF94
inline constexpr double coulombConstant = 332.0716;       ///< kcal·Å/(mol·e²)

// Terms use the rounded factors; measured angles use the exact one.
inline constexpr double termDegreesPerRadian = 57.29577951;
inline constexpr double termRadiansPerDegree = 0.01745329252;
inline constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

}  // namespace qlmin
