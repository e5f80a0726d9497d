// Decides how one angle bends: by a row, by a step down to more general rows, or by rule.
#pragma once

#include <span>

#include "context/ff_context.h"
#include "forcefield/mmff/parameters.h"

namespace qlmin {

/// MMFF94's angle types: the number of class-1 bonds, in or out of a small ring.
enum class AngleType : int {
    Plain = 0,
    OneConjugated = 1,
    TwoConjugated = 2,
    Ring3 = 3,
    Ring4 = 4,
    Ring3OneConjugated = 5,
    Ring3TwoConjugated = 6,
    Ring4OneConjugated = 7,
    Ring4TwoConjugated = 8,
    Eta = 9,
};

enum class BendForm {
    Polynomial,
    CosineSeries,
    None,
    EndsExcluded,  ///< no term, and the end atoms do not interact
    EndsOneFour,   ///< no term, and the end atoms interact as a 1-4 pair
};

/// A `MmffBend::theta0` that asks for minima at both 90° and 180°.
inline constexpr double octahedralAngle = -90;

struct MmffBend {
    BendForm form = BendForm::Polynomial;
    double theta0 = 0;  ///< degrees
    double ka = 0;      ///< md·Å/rad²
    /// In the report: the step-down level (blank for an exact row), 'x' for a special centre, '*' for the general rule.
    char source = ' ';
    AngleType type = AngleType::Plain;
};

MmffBend findBend(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle,
                  std::span<const Vec3> xyz);

}  // namespace qlmin
