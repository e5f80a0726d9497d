// Gives every atom its coordinate class and its entry in the variable map.
#include "energy/crd_map.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "energy/point_group.h"

namespace qlmin {
namespace {

// The partner field holds a different kind of number for each class: the anchor atom for Terminal,
// the place in ligandPoints for CentredLigandPoint, the group counted from 0 for RigidGroup. The
// other classes carry this value.
constexpr int noPartner = -1;

/// A point that has no members, or another dummy atom among them, has no centroid to follow.
bool followsCentroid(const FFContext& ctx, const LigandPoint& point) {
    // A point with a positive ligandPointK is not made to follow here; it is classified like any
    // other atom.
    return point.ligandPointK <= 0 && point.nMembers > 0 &&
           std::ranges::none_of(point.members(), [&](int member) { return ctx.isDummy(member); });
}

/// Marks the atoms that are no variables whatever the symmetry, and leaves the others free.
void classifyHeldAtoms(const FFContext& ctx, VariableMap& map) {
    map.coordClasses.assign(ctx.nAtoms, {CoordClass::Free, noPartner, 0});
    for (int p = 0; p < std::ssize(ctx.terms.ligandPoints); ++p) {
        const LigandPoint& point = ctx.terms.ligandPoints[p];
        if (followsCentroid(ctx, point)) map.coordClasses[point.atom] = {CoordClass::CentredLigandPoint, p, 0};
    }
    // Without the Partial key the movable flags are not consulted at all.
    if (!(ctx.keyFlags & KeyFlag::Partial)) return;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        // This comes after the ligand points, so a point that is also frozen or in a rigid group
        // loses its CentredLigandPoint class and is no longer moved to its centroid.
        if (ctx.movable[atom] == Movable::Frozen) {
            map.coordClasses[atom] = {CoordClass::Frozen, noPartner, 0};
        } else if (ctx.movable[atom] > Movable::Free) {
            map.coordClasses[atom] = {CoordClass::RigidGroup, ctx.movable[atom] - 1, 0};
            mmPutText("DEBUG: groups not yet fully implemented (no na)\n");
        }
    }
}

/// An operation that maps a free atom onto a held one is no symmetry of the problem.
bool keepsClasses(const PointGroup& group, std::span<const AtomCoordClass> classes) {
    // Only the class is compared, not the partner. It has to run while the free atoms are still
    // all Free, since the later split into unique atoms and images would make the classes within
    // an orbit differ.
    for (int atom = 0; atom < std::ssize(classes); ++atom) {
        for (int k = 0; k < group.order(); ++k) {
            if (classes[group.image(atom, k)].coordClass != classes[atom].coordClass) return false;
        }
    }
    return true;
}

// Each free atom is first taken for an image, and then the chosen representatives are raised to
// SymmetryUnique. A representative that is held keeps its class, because only a SymmetryImage is
// raised. The ids count from 1, the classes from 0.
void classifyBySymmetry(const FFContext& ctx, VariableMap& map) {
    for (AtomCoordClass& atom : map.coordClasses) {
        if (atom.coordClass == CoordClass::Free) atom.coordClass = CoordClass::SymmetryImage;
    }
    for (const int32_t id : uniqueAtomIds(ctx)) {
        CoordClass& coordClass = map.coordClasses[id - 1].coordClass;
        if (coordClass == CoordClass::SymmetryImage) coordClass = CoordClass::SymmetryUnique;
    }
}

/// An anchor must be at a distance, and its place must stand in the variable vector.
void classifyTerminalAtoms(const FFContext& ctx, VariableMap& map) {
    // The classes change during the sweep, and that settles a pair bonded only to each other: with
    // atoms 0 and 1, atom 0 becomes Terminal on anchor 1, then atom 1 finds its anchor Terminal
    // and stays Free. No anchor is thus itself Terminal.
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        if (map.coordClasses[atom].coordClass != CoordClass::Free || ctx.bondTable.degree(atom) != 1) continue;
        const int anchor = (*ctx.bondTable.neighbours(atom)).atom;
        const CoordClass anchorClass = map.coordClasses[anchor].coordClass;
        if (anchorClass != CoordClass::Free && anchorClass != CoordClass::Frozen) continue;
        // The limit is on the squared length, so it excludes distances below 1e-6.
        if (squaredLength(map.fullCoords[atom] - map.fullCoords[anchor]) < 1e-12) continue;

        map.coordClasses[atom] = {CoordClass::Terminal, anchor, 0};
        // A missing bond term is only reported; the atom stays Terminal.
        if (findBondIndex(ctx.terms, atom, anchor) == noBond) {
            mmPrintf("Warning: Can't find bond between %d and %d\n", std::min(atom, anchor) + 1,
                     std::max(atom, anchor) + 1);
        }
    }
}

// Entries run in three blocks: terminal atoms, Cartesian ones, then all that are no variables,
// each in atom order. The first two blocks make up nVariableAtoms. If atoms 1 and 2 are Terminal
// on a Free atom 0, they get entries 0 and 1, atom 0 gets entry 2, and both anchorEntry values are
// 2.
void numberEntries(VariableMap& map) {
    const auto append = [&](auto&& wanted) {
        for (int atom = 0; atom < std::ssize(map.coordClasses); ++atom) {
            AtomCoordClass& atomClass = map.coordClasses[atom];
            if (!wanted(atomClass.coordClass)) continue;
            atomClass.index = static_cast<int>(map.crdMap.size());
            map.crdMap.push_back({atomClass.coordClass, atom});
        }
    };
    const auto isTerminal = [](CoordClass c) { return c == CoordClass::Terminal; };
    const auto isCartesian = [](CoordClass c) { return c == CoordClass::Free || c == CoordClass::SymmetryUnique; };

    map.crdMap.reserve(map.coordClasses.size());
    append(isTerminal);
    append(isCartesian);
    map.nVariableAtoms = static_cast<int>(map.crdMap.size());
    append([&](CoordClass c) { return !isTerminal(c) && !isCartesian(c); });

    // Terminal atoms are numbered before their anchors, so the anchors' entries can be looked up
    // only once all blocks are in place.
    for (CrdMapEntry& entry : map.crdMap) {
        if (entry.coordClass == CoordClass::RigidGroup) mmPutText("DEBUG: groups not yet fully implemented\n");
        if (!isTerminal(entry.coordClass)) continue;
        entry.anchorEntry = map.coordClasses[map.coordClasses[entry.atom].partner].index;
    }
}

// Adds one row of group.order() places, where -1 stands for the atom itself or an image already
// listed. If the operations take atom 4 to 4, 7, 4, 7, the row is -1, 7, -1, -1 and the weight is
// 2, the number of distinct atoms in the orbit.
void appendOrbit(VariableMap& map, const PointGroup& group, int atom) {
    const auto rowStart = std::ssize(map.symImageMap);
    double weight = 1;
    for (int k = 0; k < group.order(); ++k) {
        const int image = group.image(atom, k);
        const bool isNew =
            image != atom && std::count(map.symImageMap.begin() + rowStart, map.symImageMap.end(), image) == 0;
        map.symImageMap.push_back(isNew ? image : -1);
        if (isNew) ++weight;
    }
    map.symWeights.push_back(weight);

    const Mat3 projector = group.siteProjector(atom);
    uint8_t fixed = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // A zero row of the projector makes that component vanish for every vector. A plane or
        // axis oblique to the coordinate axes may set no bit, though the projector still restricts
        // the atom.
        if (projector[axis] == Vec3{}) fixed |= axisBit(axis);
    }
    map.siteProjectors.push_back(projector);
    map.fixedComponents.push_back(fixed);
}

// Must follow numberEntries: the rows are appended in entry order, so that entry e finds its
// projector, weight and images at place e.
void fillSymmetryTables(const FFContext& ctx, VariableMap& map, const PointGroup& group) {
    map.symmetryUsed = true;
    map.uniqueAtomCount = ctx.molecule->uniqueAtomCount;
    map.symGroupOrder = group.order();
    for (int k = 0; k < group.order(); ++k) map.symOps.push_back(group.operation(k));
    for (const CrdMapEntry& entry : map.variableEntries()) appendOrbit(map, group, entry.atom);
}

/// 0 at the origin, 1 on an axis, 2 in a plane, 3 anywhere else.
int siteDimension(const Mat3& projector) { return static_cast<int>(std::lround(trace(projector))); }

// Each site takes away the directions its symmetry forbids. From 6 variables, an atom on an axis
// takes 2 and one in a plane 1, which leaves 3; with one rigid motion the result is 2.
int countDegreesOfFreedom(const FFContext& ctx, const std::optional<PointGroup>& group) {
    int count = ctx.variables.nVariables();
    for (const Mat3& projector : ctx.variables.siteProjectors) count -= 3 - siteDimension(projector);
    const int rigid = group ? group->rigidMotions() : 6;
    if (group && ctx.printLevel > 3) mmPrintf("Real DOFs %d - %d \n", count, rigid);
    // The rigid motions come off only if something remains, so a lone free atom keeps its 3.
    return count > rigid ? count - rigid : count;
}

void printOrbit(const FFContext& ctx, int entry) {
    const VariableMap& map = ctx.variables;
    for (int axis = 0; axis < 3; ++axis) {
        mmPutText(map.fixedComponents[entry] & axisBit(axis) ? std::array{" x=0", " y=0", " z=0"}[axis] : "    ");
    }
    mmPutText(std::array{" O ", " C ", " s ", "   "}[std::clamp(siteDimension(map.siteProjectors[entry]), 0, 3)]);
    mmPutText(" --> ");
    for (const int image : map.imagesOf(entry)) mmPrintf(" %3s", image < 0 ? "." : ctx.label(image));
    mmPrintf(" <%5.2f> ", map.symWeights[entry]);
}

/// The number that the table shows for an entry's class.
int printedCode(const VariableMap& map, const CrdMapEntry& entry) {
    switch (entry.coordClass) {
    // Gives the anchor counted from 1 and negated: anchor 4 prints as -5.
    case CoordClass::Terminal: return -1 - map.coordClasses[entry.atom].partner;
    case CoordClass::Free: return 0;
    case CoordClass::Frozen: return 9;
    case CoordClass::RigidGroup: return 99;
    default: return static_cast<int>(entry.coordClass);
    }
}

void printCrdMap(const FFContext& ctx) {
    const VariableMap& map = ctx.variables;
    mmPutText("      (    crdMap   )");
    if (map.symmetryUsed) {
        mmPrintf("%21s", " ");
        for (int k = 1; k <= map.symGroupOrder; ++k) mmPrintf(" %3d", k);
    }
    mmPutText("\n");

    const bool hasCentredPoints =
        std::ranges::count(map.crdMap, CoordClass::CentredLigandPoint, &CrdMapEntry::coordClass) > 0;
    // Entries that are no variables stand last, so the first choice cuts off the centred points
    // along with the other held atoms. Without symmetry uniqueAtomCount is the number of atoms,
    // and the second choice shows every entry.
    const int nShown = hasCentredPoints ? map.nVariableAtoms : map.uniqueAtomCount;
    for (int e = 0; e < nShown; ++e) {
        const CrdMapEntry& entry = map.crdMap[e];
        const bool isUnique = entry.coordClass == CoordClass::SymmetryUnique;
        mmPrintf(" %3d: (%3d %5s %3d) ", e + 1, printedCode(map, entry), ctx.label(entry.atom),
                 (isUnique ? e : entry.anchorEntry) + 1);
        if (isUnique) printOrbit(ctx, e);
        mmPutText("\n");
    }
}

}  // namespace

State buildCrdMap(FFContext& ctx, std::span<const Vec3> xyz, int& degreesOfFreedom) {
    return guardAllocation("Error allocating memory for symetry in 'internal' coords\n", [&] {
        VariableMap map;
        map.fullCoords.assign(xyz.begin(), xyz.end());
        map.uniqueAtomCount = ctx.nAtoms;
        classifyHeldAtoms(ctx, map);

        std::optional<PointGroup> group = PointGroup::of(ctx);
        // Dropping the group here sends the atoms through the terminal branch below, as if there
        // were no symmetry.
        if (group && !keepsClasses(*group, map.coordClasses)) group.reset();
        if (group) {
            chooseUniqueAtoms(ctx, *group);
            classifyBySymmetry(ctx, map);
        } else if (!(ctx.keyFlags & KeyFlag::NoTermZmat)) {
            classifyTerminalAtoms(ctx, map);
        }
        numberEntries(map);
        if (group) fillSymmetryTables(ctx, map, *group);

        // The map is built aside and moved in whole, so an exception before this leaves the
        // previous one in place. The count and the table read ctx.variables and must come after.
        ctx.variables = std::move(map);
        degreesOfFreedom = countDegreesOfFreedom(ctx, group);
        if (ctx.printLevel > 3) printCrdMap(ctx);
    });
}

}  // namespace qlmin
