// The van der Waals table of the force fields that use the 6-12 potential throughout: SYBYL, X and CHARMM.
#pragma once

#include <cmath>
#include <span>

#include "context/ff_context.h"
#include "forcefield/vdw_classes.h"
#include "typing/sybyl_types.h"

namespace qlmin {

/// What one atom type brings to a pair.
struct VdwAtom {
    double radius = 0;  ///< half of R*, Å
    double eps = 0;     ///< kcal/mol; CHARMM writes it with a minus sign
};

inline VdwWell combine(const VdwAtom& a, const VdwAtom& b) {
    return {a.radius + b.radius, std::sqrt(std::abs(a.eps * b.eps))};
}

/// The calculation print levels from which a force field warns of a poor switching fit.
struct SwitchWarningLevels {
    int energyExtremum = 3;
    int closingNote = 3;
};

/// Fits the switching polynomials of one table and keeps track of the warnings.
class LennardJonesSwitch {
public:
    LennardJonesSwitch(const FFContext& ctx, SwitchWarningLevels levels);

    /// The keys name the pair in a warning.
    VdwPair fit(VdwWell well, int keyA, int keyB);
    void printClosingNote() const;

private:
    double start_;
    SwitchRange range_;
    int printLevel_;
    SwitchWarningLevels levels_;
    bool anyTurned_ = false;
};

/// Gives every pair of classes a <= b, in order, the well that wellOf(a, b) returns.
template <class WellOf>
void fillLennardJonesTable(FFContext& ctx, std::span<const int> keyOfClass, SwitchWarningLevels levels,
                           WellOf&& wellOf) {
    LennardJonesSwitch switching(ctx, levels);
    for (int a = 0; a < ctx.nonbonded.nVdwClasses; ++a) {
        for (int b = a; b < ctx.nonbonded.nVdwClasses; ++b) {
            setVdwPair(ctx.nonbonded, a, b, switching.fit(wellOf(a, b), keyOfClass[a], keyOfClass[b]));
        }
    }
    switching.printClosingNote();
}

}  // namespace qlmin
