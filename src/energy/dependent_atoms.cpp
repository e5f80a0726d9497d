// The linear map from the variables to the atoms, and its transpose.
#include "energy/crd_map.h"

namespace qlmin {
namespace {

/// Calls visit(point) for the ligand points that follow their members.
template <class Visit>
void forEachCentredPoint(const FFContext& ctx, Visit&& visit) {
    for (const LigandPoint& point : ctx.terms.ligandPoints) {
        // Asks for the class rather than the membership, so points that were frozen or put in a
        // rigid group are passed over.
        if (ctx.variables.coordClasses[point.atom].coordClass == CoordClass::CentredLigandPoint) visit(point);
    }
}

// Speaks once per run of the program, however many evaluations follow.
void reportAtomsLeftOut(int wanted, int found) {
    static constinit bool reported = false;
    if (found == wanted || reported) return;
    reported = true;
    mmPrintf("  Some atoms not updated.  Wanted %d, found %d\n", wanted, found);
}

}  // namespace

int centreLigandPoints(const FFContext& ctx, std::span<Vec3> xyz) {
    int count = 0;
    forEachCentredPoint(ctx, [&](const LigandPoint& point) {
        xyz[point.atom] = centroidOf(point.members(), xyz);
        ++count;
    });
    return count;
}

// Each member gets an equal share, the transpose of taking the mean: with 4 members, a quarter
// each. The point's own gradient is left standing.
void passToLigandMembers(const FFContext& ctx, std::span<Vec3> gradient) {
    forEachCentredPoint(ctx, [&](const LigandPoint& point) {
        for (const int member : point.members()) gradient[member] += gradient[point.atom] / point.nMembers;
    });
}

void gatherVariables(const VariableMap& map, std::span<const Vec3> xyz, std::span<Vec3> variables) {
    // Covers the held atoms' entries too, so the vector needs crdMap.size() places.
    for (std::size_t e = 0; e < map.crdMap.size(); ++e) variables[e] = xyz[map.crdMap[e].atom];
    zeroFixedDof(map, variables);
}

void updateDependentAtoms(const FFContext& ctx, std::span<const Vec3> variables, std::span<Vec3> xyz) {
    const VariableMap& map = ctx.variables;
    int nWritten = map.nVariableAtoms;
    for (int e = 0; e < map.nVariableAtoms; ++e) {
        Vec3& position = xyz[map.crdMap[e].atom];
        position = variables[e];
        if (!map.symmetryUsed) continue;
        // The projection comes before the images, which are then built from a position on the
        // symmetry element.
        position = map.siteProjectors[e] * position;
        forEachImage(map, e, [&](int image, const Mat3& operation) {
            xyz[image] = operation * position;
            ++nWritten;
        });
    }
    // The centroids need their members' new positions, so they come last.
    nWritten += centreLigandPoints(ctx, xyz);
    if (ctx.printLevel > 2) reportAtomsLeftOut(ctx.nAtoms, nWritten);
}

void reduceToVariables(const FFContext& ctx, std::span<Vec3> cartesian, std::span<Vec3> reduced) {
    const VariableMap& map = ctx.variables;
    // The members need their shares before their gradients are collected below.
    passToLigandMembers(ctx, cartesian);
    for (int e = 0; e < map.nVariableAtoms; ++e) {
        reduced[e] = cartesian[map.crdMap[e].atom];
        if (!map.symmetryUsed) continue;
        // The row vector times the operation is its transpose applied to the image's gradient,
        // which turns it back to the unique atom.
        forEachImage(map, e, [&](int image, const Mat3& operation) { reduced[e] += cartesian[image] * operation; });
    }
    zeroFixedDof(map, reduced);
}

void zeroFixedDof(const VariableMap& map, std::span<Vec3> vector) {
    // Without symmetry there are no projectors, and the vector stays as it is.
    for (std::size_t e = 0; e < map.siteProjectors.size(); ++e) vector[e] = map.siteProjectors[e] * vector[e];
}

}  // namespace qlmin
