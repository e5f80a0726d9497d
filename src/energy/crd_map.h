// Chooses the optimisation variables, and goes between them and the atoms.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Builds `ctx.variables` at these coordinates, which also become its `fullCoords`.
State buildCrdMap(FFContext& ctx, std::span<const Vec3> xyz, int& degreesOfFreedom);

/// Puts the ligand points that follow their members at their centroids, and counts them.
int centreLigandPoints(const FFContext& ctx, std::span<Vec3> xyz);
/// Shares the gradient on each such point among its members.
void passToLigandMembers(const FFContext& ctx, std::span<Vec3> gradient);

/// Fills a variable vector that has an entry for every atom.
void gatherVariables(const VariableMap& map, std::span<const Vec3> xyz, std::span<Vec3> variables);

/// Writes every atom that the variables determine; frozen atoms and rigid groups are left as they are. The map is
/// linear, so it expands a direction as well as a point.
void updateDependentAtoms(const FFContext& ctx, std::span<const Vec3> variables, std::span<Vec3> xyz);

/// The transpose of that map: takes a Cartesian gradient or Hessian product, which it may overwrite, to the variables.
void reduceToVariables(const FFContext& ctx, std::span<Vec3> cartesian, std::span<Vec3> reduced);

/// Removes from a variable vector what would take an atom off its symmetry element.
void zeroFixedDof(const VariableMap& map, std::span<Vec3> vector);

}  // namespace qlmin
