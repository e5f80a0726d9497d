// Gives a typed molecule its SYBYL terms: from the file's rows, and else as EXTEND, FMISSING or DEFZERO choose.
#pragma once

#include <optional>
#include <span>

#include "context/ff_context.h"
#include "forcefield/harmonic_reports.h"
#include "forcefield/sybyl/sybyl_file.h"
#include "forcefield/x/x_rules.h"

namespace qlmin {

/// Call the steps in order; each needs only its own blocks of the file to have been read.
class SybylTerms {
public:
    SybylTerms(FFContext& ctx, std::span<const Vec3> xyz, const SybylParameters& parameters);

    void addStretches();
    void addVdwTable();
    void addBendsAndOop();
    void addTorsions();
    void printTorsions() const;

    /// Whether the file lacked a row for a stretch, a van der Waals pair, an angle or a torsion.
    bool usedExtensions() const { return usedExtensions_; }

private:
    template <class Parameters>
    struct Sourced {
        Parameters value;
        Source source;
    };

    /// The atoms that share their van der Waals parameters.
    struct VdwClass {
        int type;
        int element;
        bool polarHydrogen;
    };

    int typeOf(int atom) const { return ctx_.typing.atomTypes[atom]; }
    bool allows(uint32_t keyFlags) const { return (ctx_.keyFlags & keyFlags) != 0; }

    std::optional<Sourced<Stretch>> stretchOf(int i, int j, int bondType);
    int vdwKeyOf(int atom) const;
    Sourced<VdwWell> wellOf(const VdwClass& a, const VdwClass& b);
    std::optional<Sourced<Bend>> bendOf(const Angle& angle);
    std::optional<Sourced<Bend>> ruleBendOf(const Angle& angle);
    void addOop();
    Sourced<Twist> torsionOf(const Dihedral& path);

    FFContext& ctx_;
    std::span<const Vec3> xyz_;
    const SybylParameters& parameters_;
    XRules rules_;
    bool usedExtensions_ = false;
    CountedVector<Source> stretchSources_, torsionSources_;
    CountedVector<AtomPair> repellingEnds_, silentEnds_;  ///< of the angles without a term
};

}  // namespace qlmin
