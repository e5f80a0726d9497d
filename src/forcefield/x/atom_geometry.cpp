/*
 * Finds each atom's geometry class by asking several sources in turn and stopping at the first
 * that answers: the atom's type, a class stored as a hint, the dummy flag, and last the bonds.
 * Atom types and the bond table must be in place beforehand. Coordinates matter only in the last
 * resort, and there only where bond orders do not settle the shape.
 */
#include "forcefield/x/atom_geometry.h"

#include "forcefield/harmonic_terms.h"
#include "support/elements.h"
#include "support/hints.h"
#include "typing/geometry_class.h"
#include "typing/sybyl_types.h"

namespace qlmin {
namespace {

int shapeFromBonds(const FFContext& ctx, int atom, std::span<const Vec3> xyz, int withoutAngles) {
    BondVectors bonds;
    int nPiBonds = 0;
    bool aromatic = false;
    for (const Neighbour neighbour : ctx.bondTable.neighbours(atom)) {
        const int type = plainBondType(neighbour.type);
        // Bonds below Single, such as those to a ligand, take no place in the shape.
        if (type < BondType::Single) continue;
        bonds.add(xyz[neighbour.atom] - xyz[atom]);
        // A double bond adds 1 and a triple 2, so two doubles or one triple reach the 2 that makes
        // a two-bonded atom linear.
        if (type == BondType::Double || type == BondType::Triple) nPiBonds += type - BondType::Single;
        aromatic = aromatic || type == BondType::Aromatic;
    }
    const std::size_t nBonds = bonds.all().size();
    // A single bond spans no angle, so the class of the type stands.
    if (nBonds < 2) return withoutAngles;

    // The bond orders of carbon, nitrogen and oxygen tell their shape, however poor the coordinates.
    const int element = ctx.atomicNumbers[atom];
    if (element < Element::C || element > Element::O || nBonds > 4) return geometryFromBonds(bonds.all());
    if (nBonds == 2 && nPiBonds >= 2) return Geometry::Linear;
    return nBonds < 4 && (nPiBonds > 0 || aromatic) ? Geometry::Trigonal : Geometry::Tetrahedral;
}

int geometryClass(const FFContext& ctx, int atom, std::span<const Vec3> xyz) {
    const int type = ctx.typing.atomTypes[atom];
    const int ofType = sybylStericNumber(type);
    // The code for no hint is also the type C.3, to which its bonds give the same class.
    if (type != noHint && ofType != Geometry::None) return ofType;

    const int hint = ctx.atomHints[atom];
    // Classes are stored negated to keep them apart from types, so the bounds are reversed as
    // well.
    if (hint <= -Geometry::Linear && hint >= -Geometry::Unknown) return -hint;
    return ctx.isDummy(atom) ? Geometry::LigandPoint : shapeFromBonds(ctx, atom, xyz, ofType);
}

}  // namespace

CountedVector<int> geometryClasses(const FFContext& ctx, std::span<const Vec3> xyz) {
    CountedVector<int> classes(ctx.nAtoms);
    for (int atom = 0; atom < ctx.nAtoms; ++atom) classes[atom] = geometryClass(ctx, atom, xyz);
    return classes;
}

}  // namespace qlmin
