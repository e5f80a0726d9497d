// The set-up of the X force field, which needs no file and lacks no parameter.
#include <optional>

#include "forcefield/harmonic_reports.h"
#include "forcefield/harmonic_terms.h"
#include "forcefield/lennard_jones_table.h"
#include "forcefield/set_up.h"
#include "forcefield/set_up_steps.h"
#include "forcefield/term_reports.h"
#include "forcefield/x/x_rules.h"
#include "support/elements.h"
#include "typing/geometry_class.h"
#include "typing/sybyl_types.h"

namespace qlmin {
namespace {

/// Negated, so that a later set-up reads them as classes again and not as SYBYL types.
void leaveClassesAsHints(FFContext& ctx, const XRules& rules) {
    // geometryClass turns such a hint back into its class if it lies between -Linear and -Unknown.
    for (int atom = 0; atom < ctx.nAtoms; ++atom) ctx.atomHints[atom] = -rules.geometryOf(atom);
    // The labels are made from the hints, so the loop above has to be finished.
    makeXTypeLabels(ctx.atomHints, ctx.atomicNumbers, ctx.typing.typeNames);
}

State xStretchVdwTerms(FFContext& ctx, const XRules& rules) {
    const State state = guardAllocation(noRoomForBonds, [&] {
        // Each plain bond gets a stretch, since the rules have an answer for every bond type.
        forEachPlainBond(
            ctx, [&](int i, int j, int type) { appendStretch(ctx.terms, i, j, rules.defaultXStretch(i, j, type)); });
    });
    if (failed(state)) return state;

    return guardAllocation(noRoomForVdwTable, [&] {
        // The keys are atomic numbers, so each element present forms one class and elements[a] is
        // the element of class a.
        const CountedVector<int> elements = assignVdwClasses(ctx.nonbonded, ctx.atomicNumbers);
        fillLennardJonesTable(ctx, elements, {.energyExtremum = 2, .closingNote = 2}, [&](int a, int b) {
            // One dummy is enough to mark the pair, and the mark goes to the first geometry
            // whichever side the dummy is on.
            const bool dummy = elements[a] == Element::Dummy || elements[b] == Element::Dummy;
            return defaultXVdw(elements[a], elements[b], dummy ? Geometry::LigandPoint : Geometry::Terminal,
                               Geometry::Terminal);
        });
        if (!reportsTerms(ctx)) return;
        printHarmonicStretches(ctx);
        printLennardJonesPairs(ctx, elements);
    });
}

State xBendOopTerms(FFContext& ctx, const XRules& rules) {
    return guardAllocation(noRoomForAngles, [&] {
        // The rest angles stored here are read again by xTorsionTerms, so the bends have to come
        // first.
        forEachAngle(ctx, [&](const Angle& angle) { appendBend(ctx.terms, angle, rules.xBendParams(angle)); });
        forEachTrivalentCentre(ctx, CountedBonds::All, [&](const OopTerm& term) {
            // A centre with three bonds that is not trigonal, such as a pyramidal nitrogen, is
            // shaped by its bends alone.
            if (rules.geometryOf(term.j) == Geometry::Trigonal) appendOop(ctx.terms, term, xOopParam);
        });
        if (!reportsTerms(ctx)) return;
        printHarmonicAngles(ctx);
        printOopDistances(ctx);
    });
}

State xTorsionTerms(FFContext& ctx, const XRules& rules) {
    State state = guardAllocation(noRoomForTorsions, [&] {
        forEachTorsion(ctx, [&](const Dihedral& path) {
            // restAngles takes the angles at both central atoms from the bend terms already in
            // ctx.terms. They decide whether the path is too straight for a torsion and how a
            // bipyramidal centre is treated.
            const Twist twist = rules.xTorsionParams(path, restAngles(ctx.terms, path, 0));
            // A periodicity of 0 means no term, so such a path is left out of the list.
            if (twist.fitsSeries()) appendTorsion(ctx.terms, path, twist);
        });
    });
    // The 1-4 pairs are listed only once the torsions have succeeded, and a failure here also
    // suppresses the report.
    if (!failed(state)) state = list14Pairs(ctx);
    if (!failed(state) && reportsTerms(ctx)) printXTorsions(ctx);
    return state;
}

}  // namespace

SetupResult setUpXFF(FFContext& ctx, std::span<const Vec3> xyz) {
    std::optional<XRules> rules;
    // The rules are built inside the guard because their class list allocates. Their constructor
    // reads the old hints before leaveClassesAsHints overwrites them, and from then on they use
    // their own copy of the classes.
    State state = guardAllocation(noRoomForBonds, [&] { leaveClassesAsHints(ctx, rules.emplace(ctx, xyz)); });
    // After a failed first step `rules` may be empty, so it is dereferenced only behind this
    // check.
    if (!failed(state)) state = xStretchVdwTerms(ctx, *rules);
    if (failed(state)) return {explained(state, "Error in X\n")};

    state = xBendOopTerms(ctx, *rules);
    if (!failed(state)) state = xTorsionTerms(ctx, *rules);
    // The second member is true only if all steps succeeded.
    return {explained(state, parametersNotFound), !failed(state)};
}

}  // namespace qlmin
