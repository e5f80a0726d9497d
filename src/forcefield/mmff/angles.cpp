// Sorts every angle into MMFF94's bent, linear or cosine-series terms, and adds the out-of-plane terms.
#include <algorithm>
#include <cmath>

#include "forcefield/connectivity.h"
#include "forcefield/mmff/angle_report.h"
#include "forcefield/mmff/bend_rules.h"
#include "forcefield/mmff/out_of_plane.h"
#include "forcefield/mmff/stretch_bend.h"
#include "forcefield/mmff/terms.h"
#include "forcefield/term_reports.h"
#include "support/constants.h"

namespace qlmin {
namespace {

/// 179.82°, in radians.
constexpr double linearAngle = 3.1384510609362035;

/// The series with its minimum at theta0. Rappé and others, J. Am. Chem. Soc. 114, 10024 (1992).
FourierAngleTerm cosineSeries(const Angle& angle, const MmffBend& bend) {
    // The comparison is exact, so only a `theta0` equal to the constant itself takes this form. It
    // leaves C0, C1 and C2 at zero, by which the report recognises it, and scales a `ka` of 80 to
    // 10.
    if (bend.theta0 == octahedralAngle) return {angle, bend.ka / 8, 0, 0, 0, 1};
    return cosineWell(angle, bend.ka, bend.theta0 * termRadiansPerDegree);
}

// Turns each angle and its bend into a term or a pair entry. One builder must serve the whole walk
// over the angles, because the centres already handled and the source marks build up from call to
// call.
class AngleBuilder {
public:
    AngleBuilder(FFContext& ctx, const MmffParameters& parameters)
        : ctx_(ctx), parameters_(parameters), centreSeen_(ctx.nAtoms) {
        ctx.terms.mmffAngleAtoms.reserve(2 * ctx.terms.bondAtoms.size());
        ctx.terms.oopAtoms.reserve(ctx.nAtoms / 2);
    }

    // The first three forms return early, so they neither add an out-of-plane term nor mark the
    // centre as seen; another angle at that centre can still supply the term.
    void add(const Angle& angle, const MmffBend& bend) {
        switch (bend.form) {
        case BendForm::None: return;
        case BendForm::EndsExcluded: addPair(ctx_.pairs.ligandAnglePairs, angle.i, angle.k); return;
        case BendForm::EndsOneFour: addPair(ctx_.pairs.angle14Pairs, angle.i, angle.k); return;
        case BendForm::CosineSeries: addCosineSeries(angle, bend); break;
        case BendForm::Polynomial: addPolynomial(angle, bend); break;
        }
        addOutOfPlane(angle);
    }

    const AngleSources& sources() const { return sources_; }

private:
    void addPolynomial(const Angle& angle, const MmffBend& bend) {
        const double theta0 = bend.theta0 * termRadiansPerDegree;
        // A reference angle of 179.9° goes to the linear list, one of 179.8° stays bent. Linear
        // terms get no stretch-bend coupling, so the lookup comes after this return.
        if (theta0 >= linearAngle) {
            ctx_.terms.linearAngleAtoms.push_back({angle, theta0, bend.ka, 0, 0});
            note(sources_.linearBends, bend.source);
            return;
        }
        const StretchBend coupling = findStretchBend(ctx_, parameters_, angle, bend.type);
        ctx_.terms.mmffAngleAtoms.push_back({angle, theta0, bend.ka, coupling.kbaIJK, coupling.kbaKJI});
        // Both marks are added right after the term, which keeps the three lists aligned for the
        // report.
        note(sources_.bends, bend.source);
        note(sources_.stretchBends, coupling.source);
    }

    void addCosineSeries(const Angle& angle, const MmffBend& bend) {
        FourierAngleTerm term = cosineSeries(angle, bend);
        const auto& points = ctx_.terms.ligandPoints;
        // An end that is a ligand point is replaced by a code for its place in `ligandPoints`, and
        // K is divided by the point's member count: 60 with five members becomes 12. If both ends
        // are points, K is divided twice. A point without members divides by 1.
        for (int* end : {&term.i, &term.k}) {
            const auto point = std::ranges::find(points, *end, &LigandPoint::atom);
            if (point == points.end()) continue;
            *end = ligandEnd(static_cast<int>(point - points.begin()));
            term.K /= std::max(point->nMembers, 1);
        }
        explainAllocation("Unable to allocate space to store in angle tables\n",
                          [&] { ctx_.terms.fourierAngleAtoms.push_back(term); });
    }

    void addOutOfPlane(const Angle& angle) {
        // An angle with a dummy end returns before the centre is marked, so it does not use up the
        // centre's one attempt.
        if (centreSeen_[angle.j] || ctx_.isDummy(angle.i) || ctx_.isDummy(angle.k)) return;
        // Three neighbours make three angles at a centre, but only the first that gets here may
        // add the term. Marking it before the lookups also means that a centre without a match is
        // not tried again.
        centreSeen_[angle.j] = true;
        std::optional<OopTerm> term = trivalentCentre(ctx_, angle, CountedBonds::Ordinary);
        if (!term) return;
        const std::optional<OopMatch> match = findOutOfPlane(ctx_, parameters_, *term);
        // A zero constant adds neither term nor cost, so the two lists stay equally long.
        if (!match || match->koop == 0) return;
        term->oopK = match->koop;
        ctx_.terms.oopAtoms.push_back(*term);
        note(sources_.oopCosts, match->cost);
    }

    template <class Source>
    void note(CountedVector<Source>& list, Source source) const {
        // The same condition guards the printing, so the marks are complete whenever they are read
        // and take no memory otherwise.
        if (reportsTerms(ctx_)) list.push_back(source);
    }

    FFContext& ctx_;
    const MmffParameters& parameters_;
    CountedVector<bool> centreSeen_;
    AngleSources sources_;
};

}  // namespace

State assignMmffAngles(FFContext& ctx, const MmffParameters& parameters, std::span<const Vec3> xyz) {
    return guardAllocation("Unable to allocate space to store in Angle/Oop tables\n", [&] {
        AngleBuilder builder(ctx, parameters);
        forEachAngle(ctx, [&](const Angle& angle) { builder.add(angle, findBend(ctx, parameters, angle, xyz)); });
        if (reportsTerms(ctx)) printAngleTerms(ctx, builder.sources());
    });
}

}  // namespace qlmin
