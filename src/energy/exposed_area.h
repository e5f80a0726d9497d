// The part of a sphere's surface that other spheres leave uncovered, measured exactly.
#pragma once

#include <span>

#include "context/solvation_scratch.h"

namespace qlmin {

/// The solid angle, 0 to 4π, of `sphere` that lies outside all the neighbours. Those without a positive radius, at the
/// same centre or not at a finite place are ignored. Where three rims meet in one point the radius is made slightly
/// larger, typically by parts in 10¹¹, and stays so.
double sphereExposedArea(Sphere& sphere, std::span<const Sphere> neighbours, ExposedAreaScratch& scratch);

}  // namespace qlmin
