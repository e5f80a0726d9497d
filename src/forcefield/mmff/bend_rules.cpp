// The step-down and the empirical rule are those of Halgren, J. Comput. Chem. 17, 490 and 616 (1996).
#include "forcefield/mmff/bend_rules.h"

#include <array>
#include <cmath>
#include <optional>

#include "forcefield/mmff/element_data.h"
#include "forcefield/mmff/small_rings.h"
#include "forcefield/mmff/terms.h"
#include "support/constants.h"
#include "support/elements.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// These two marks go to `MmffBend::source`. A row found by `searchRows` carries a blank or a digit
// instead, and `findBend` compares that digit with '4'.
constexpr char specialCentre = 'x';
constexpr char generalRule = '*';
/// md·Å/rad², for an angle that is kept as it was drawn.
constexpr double holdingConstant = 4.0;

/// What the rules ask about an angle.
struct AngleSite {
    // The site holds references, so it is good only while the bond terms and type properties in
    // the context stay where they are.
    const MmffTypeProps &endI, &centre, &endK;
    const BondTerm &bondIJ, &bondJK;
    int ringSize;
    AngleType type;

    bool inSmallRing() const { return ringSize == 3 || ringSize == 4; }
};

// A class that is not negative must be 0 or 1, because the sum indexes arrays of three. Classes 1
// and 0 in a four-membered ring add up to 1 and give Ring4OneConjugated; the same bonds outside a
// small ring give OneConjugated.
AngleType angleTypeOf(int classIJ, int classJK, int ringSize) {
    using enum AngleType;
    // Eta bonds have negative classes, so this test must come before the sum is used as an index.
    if (classIJ < 0 || classJK < 0) return Eta;
    const int nConjugated = classIJ + classJK;
    if (ringSize == 3) return std::array{Ring3, Ring3OneConjugated, Ring3TwoConjugated}[nConjugated];
    if (ringSize == 4) return std::array{Ring4, Ring4OneConjugated, Ring4TwoConjugated}[nConjugated];
    // Relies on Plain, OneConjugated and TwoConjugated having the values 0, 1 and 2.
    return AngleType{nConjugated};
}

AngleSite siteOf(const FFContext& ctx, const Angle& angle) {
    const BondTerm& bondIJ = ctx.terms.bondAtoms[angle.bondIJ];
    const BondTerm& bondJK = ctx.terms.bondAtoms[angle.bondJK];
    const int ringSize = smallestCommonRing(ctx.typing, angle.i, angle.j, angle.k);
    return {propsOf(ctx, angle.i),
            propsOf(ctx, angle.j),
            propsOf(ctx, angle.k),
            bondIJ,
            bondJK,
            ringSize,
            angleTypeOf(bondIJ.bondMmffType, bondJK.bondMmffType, ringSize)};
}

// The sign of the row's angle picks the form. A row with 109 stays a polynomial about 109°; one
// with -120 becomes a cosine series about 120°; one from -5 up to but not including 0 asks for
// minima at both 90° and 180°. A row with -90 gives plain 90, which is not the same as
// `octahedralAngle`.
MmffBend bendOfRow(const AngleRow& row, char source) {
    if (row.theta0 >= 0) return {BendForm::Polynomial, row.theta0, row.ka, source};
    return {BendForm::CosineSeries, row.theta0 >= -5 ? octahedralAngle : -row.theta0, row.ka, source};
}

// Tries the atoms' own types first, then their equivalents. The angle type is never relaxed, and
// from the first step on the centre stays at its first equivalent while the ends grow more
// general.
std::optional<MmffBend> searchRows(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle,
                                   const AngleSite& site) {
    struct Step {
        int equivI, equivK;
        char level;
    };
    // The first hit wins, so the steps must run from specific to general. Level 4 needs two
    // entries because either end may be the one that goes to the wildcard; `findAngleRow` sorts
    // the ends, so their order in the row does not matter.
    static constexpr std::array<Step, 6> stepsDown{
        {{0, 0, '1'}, {1, 1, '2'}, {2, 2, '3'}, {2, 3, '4'}, {3, 2, '4'}, {3, 3, '5'}}};

    const int type = static_cast<int>(site.type);
    const AngleRow* row =
        findAngleRow(parameters, type, typeOf(ctx, angle.i), typeOf(ctx, angle.j), typeOf(ctx, angle.k));
    if (row != nullptr) return bendOfRow(*row, ' ');
    for (const Step& step : stepsDown) {
        row = findAngleRow(parameters, type, site.endI.equiv[step.equivI], site.centre.equiv[0],
                           site.endK.equiv[step.equivK]);
        if (row != nullptr) return bendOfRow(*row, step.level);
    }
    return std::nullopt;
}

// Serves only angles outside three- and four-membered rings. Two neighbours around, say, carbon
// that is not linear match none of the inner cases and fall through to 120, as do counts that are
// not handled here.
double idealAngle(const MmffTypeProps& centre, int nNeighbours) {
    if (nNeighbours == 4) return 109.45;
    if (nNeighbours == 2) {
        // Linearity is tested before the element, so a linear centre gets 180 whatever its atomic
        // number.
        if (centre.lin == 1) return 180;
        if (centre.aspec > Element::Ne) return 95;
        if (centre.aspec == Element::O) return 105;
    }
    // Three single bonds at a trivalent centre make a pyramid: 107° for nitrogen, a narrower 92°
    // for the others.
    if (nNeighbours == 3 && centre.mltb == 0 && centre.val == 3) return centre.aspec == Element::N ? 107 : 92;
    return 120;
}

/// At an atom that gives a dative bond: a terminal or bridging carbonyl, say, or a pyridine on a metal.
std::optional<MmffBend> donorBend(const MmffParameters& parameters, const AngleSite& site, int centreType,
                                  int nNeighbours) {
    // An empty result sends the caller on to its remaining rules. A constant of 0 in a result is a
    // request that `findBend` estimate it.
    const bool bridges = isMetal(site.endI.aspec) && isMetal(site.endK.aspec);
    if (site.ringSize == 0 && site.centre.lin == 1 && !bridges)
        return MmffBend{BendForm::Polynomial, 180, 0, specialCentre};
    if (nNeighbours <= 2) return std::nullopt;
    if (site.inSmallRing() && bridges) {
        // `searchRows` has already failed with the metals' own types, so this looks for a row that
        // takes any metal at both ends. The centre must match by its own type, with no step down.
        const AngleRow* row =
            findAngleRow(parameters, static_cast<int>(site.type), anyMetalType, centreType, anyMetalType);
        if (row != nullptr) return bendOfRow(*row, specialCentre);
        return MmffBend{BendForm::CosineSeries, 100, site.ringSize == 3 ? 0.15 : 0.675, specialCentre};
    }
    // An aromatic donor outside any ring common to the three atoms gets a soft, wide bend.
    if (site.ringSize == 0 && site.centre.arom != 0) return MmffBend{BendForm::CosineSeries, 130, 0.15, specialCentre};
    return std::nullopt;
}

/// At a centre whose type the file defines.
MmffBend bendByCoordination(const FFContext& ctx, const MmffParameters& parameters, int centre, const AngleSite& site) {
    // Checked before any rule: form None makes `findBend` return at once, so no constant is
    // estimated for such an angle.
    if (site.bondIJ.bondK == 0 || site.bondJK.bondK == 0) return {BendForm::None};
    const int nNeighbours = ctx.bondTable.degree(centre);
    if (site.centre.chargeMark == ChargeMark::Plus) {
        if (const auto bend = donorBend(parameters, site, typeOf(ctx, centre), nNeighbours)) return *bend;
    }
    if (site.centre.chargeMark == ChargeMark::Star) {
        const bool allStarred = site.endI.chargeMark == ChargeMark::Star && site.endK.chargeMark == ChargeMark::Star;
        if (site.inSmallRing() && allStarred) return {BendForm::EndsExcluded};
        // Small rings have angle types of their own, so OneConjugated here implies an angle
        // outside three- and four-membered rings.
        if (site.type == AngleType::OneConjugated) return {BendForm::Polynomial, 180, 0.075, generalRule};
    }
    // The ring fixes the angle before coordination is considered. The constant of 0 is filled in
    // by `estimateBendConstant`.
    const double theta0 = site.ringSize == 3 ? 60 : site.ringSize == 4 ? 90 : idealAngle(site.centre, nNeighbours);
    return {BendForm::Polynomial, theta0, 0, generalRule};
}

/// The axial bonds of a bipyramid are those of class 1.
MmffBend bipyramidBend(const AngleSite& site, double currentAngle) {
    // Uses the coordination number of the centre's type, not the number of bonds drawn. With 5,
    // the angles are 120 between equatorial bonds, 90 between axial and equatorial, and 180
    // between axial ones; with 4 they are 105, 85 and 175.
    const int nBonds = site.centre.crd;
    if (nBonds < 4) return {BendForm::CosineSeries, octahedralAngle, 0, specialCentre};

    const bool seesaw = nBonds == 4;
    const double equatorial = seesaw ? 105 : 360.0 / (nBonds - 2);
    // Survives only for the ring types, since Plain, OneConjugated and TwoConjugated each replace
    // it below.
    double theta0 = nBonds > 5 ? 100 : 109;
    // With 7 bonds the equatorial spacing is 360 / 5 = 72°, so a pair drawn more than 108° apart
    // gets no term.
    if (site.type == AngleType::Plain) {
        // In a larger equator only adjacent bonds bend against each other.
        if (nBonds > 5 && currentAngle > 1.5 * equatorial) return {BendForm::EndsExcluded};
        theta0 = equatorial;
    }
    if (site.type == AngleType::OneConjugated) theta0 = seesaw ? 85 : 90;
    if (site.type == AngleType::TwoConjugated) theta0 = seesaw ? 175 : 180;
    return {BendForm::Polynomial, theta0, 0, specialCentre};
}

/// At an x-type centre.
MmffBend bendByGeometry(uint32_t keyFlags, const AngleSite& site, double currentAngle) {
    const auto towards = [](double theta0, double ka = 0) {
        return MmffBend{BendForm::Polynomial, theta0, ka, specialCentre};
    };
    // The order matters: DefZero wins over FMissing, and both win over the geometry of the type.
    if (keyFlags & KeyFlag::DefZero) return {BendForm::None};
    if (keyFlags & KeyFlag::FMissing) return towards(currentAngle, holdingConstant);

    switch (site.centre.geometry) {
    case Geometry::Linear: return towards(180);
    case Geometry::Trigonal: return towards(120);
    case Geometry::Tetrahedral: return towards(109.471);
    case Geometry::TrigonalBipyramidal: return bipyramidBend(site, currentAngle);
    case Geometry::Octahedral: return {BendForm::CosineSeries, octahedralAngle, 0, specialCentre};
    case Geometry::Unknown:
        // Without MaintainD0 no angle is imposed. With it, a drawn 95° is pulled to 90°, 105° is
        // kept, and 172° is straightened to 180°.
        if (!(keyFlags & KeyFlag::MaintainD0)) return {BendForm::EndsOneFour};
        if (currentAngle > 80 && currentAngle < 100) return towards(90, holdingConstant);
        return towards(currentAngle < 170 ? currentAngle : 180, holdingConstant);
    default:
        mmPrintf("WARNING: unknown x-atom type %d.  Corrupted input file?\n", site.centre.geometry);
        return towards(120);
    }
}

// Called only when no row was found. Eta angles that arrive here lie outside small rings, as
// `findBend` has dealt with the others. Only x-type centres look at the coordinates, so only their
// result can depend on the current geometry.
MmffBend bendByRule(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle, const AngleSite& site,
                    std::span<const Vec3> xyz) {
    if (site.centre.aspec == Element::Dummy) return {BendForm::None};
    if (site.type == AngleType::Eta) return {BendForm::EndsExcluded};
    if (site.centre.geometry == Geometry::None) return bendByCoordination(ctx, parameters, angle.j, site);
    return bendByGeometry(ctx.keyFlags, site, degreesPerRadian * bondAngle(xyz[angle.i], xyz[angle.j], xyz[angle.k]));
}

// A zero marks an element without a factor in that position. It makes the product in
// `estimateBendConstant` vanish and so selects the fallback there.
struct BendFactors {
    double asEnd, asCentre;
};

BendFactors bendFactors(int element) {
    switch (element) {
    case Element::H: return {1.395, 0};
    case Element::B: return {0, 0.704};
    case Element::C: return {2.494, 1.016};
    case Element::N: return {2.711, 1.113};
    case Element::O: return {3.045, 1.337};
    case Element::F: return {2.847, 0};
    case Element::Si: return {2.35, 0.811};
    case Element::P: return {2.35, 1.068};
    case Element::S: return {2.98, 1.249};
    case Element::Cl: return {2.909, 1.078};
    case Element::As: return {0, 0.825};
    case Element::Br: return {3.017, 0};
    case Element::I: return {3.086, 0};
    default: return {0, 0};
    }
}

// For C-C-C at 109.45° with both lengths 1.5, the factors give 1.75 · 2.494 · 1.016 · 2.494 =
// 11.06, and division by 3.0 · 1.910² leaves about 1.01. The angle is squared, so
// `octahedralAngle` counts as 90°.
double estimateBendConstant(const AngleSite& site, double theta0) {
    double beta = 1.75 * (site.ringSize == 3 ? 0.05 : site.ringSize == 4 ? 0.85 : 1);
    // A metal centre is softened further: in the first series the factor is 0.38, which takes 1.75
    // down to 0.665.
    if (const auto series = transitionSeries(site.centre.aspec)) beta *= 0.4 - 0.02 * *series;

    const double sum = site.bondIJ.bondR0 + site.bondJK.bondR0;
    // Zero for equal bonds. Lengths of 1.5 and 1.0 give (0.5 / 2.5)² = 0.04, which lowers the
    // constant by about 8%.
    const double asymmetry = square((site.bondIJ.bondR0 - site.bondJK.bondR0) / sum);
    const double elements = bendFactors(site.endI.aspec).asEnd * bendFactors(site.centre.aspec).asCentre *
                            bendFactors(site.endK.aspec).asEnd;
    const double ka =
        finiteOrZero(beta * elements * std::exp(-2 * asymmetry) / (sum * square(theta0 * termRadiansPerDegree)));
    // Reached with 0 when an element has no factor. The fallback keeps the ring and metal scaling:
    // 1.3125 for an unstrained main-group centre.
    return ka != 0 ? ka : 0.75 * beta;
}

/// A ligand point bends against the other bonds of its metal, but not against those of its members.
BendForm formWithDummyEnds(const FFContext& ctx, const Angle& angle, BendForm form) {
    // A ligand bond at either end settles the matter, even after the other end has chosen the
    // cosine series. Other bond types leave the form alone.
    for (const int end : {angle.i, angle.k}) {
        if (propsOf(ctx, end).aspec != Element::Dummy) continue;
        const int bondType = ctx.bondTable.getBondType(end, angle.j);
        if (bondType == BondType::Ligand) return BendForm::None;
        if (bondType == BondType::Single) form = BendForm::CosineSeries;
    }
    return form;
}

}  // namespace

MmffBend findBend(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle,
                  std::span<const Vec3> xyz) {
    const AngleSite site = siteOf(ctx, angle);
    // Comes before the search, so no row can give a term to an eta angle in a small ring.
    if (site.type == AngleType::Eta && site.inSmallRing()) return {BendForm::None};

    const std::optional<MmffBend> found = searchRows(ctx, parameters, angle, site);
    MmffBend bend = found ? *found : bendByRule(ctx, parameters, angle, site, xyz);
    // The remaining forms carry no term. They return here with `type` still at its default.
    if (bend.form != BendForm::Polynomial && bend.form != BendForm::CosineSeries) return bend;
    // Written as a negation so that a NaN angle is caught too. The absolute value lets
    // `octahedralAngle` pass.
    if (!(std::abs(bend.theta0) > 1)) return {BendForm::EndsExcluded};

    // The rows with a wildcard end, from level 4 on, may give the angle alone.
    if (bend.ka == 0 && (!found || bend.source >= '4')) bend.ka = estimateBendConstant(site, bend.theta0);
    if (site.endI.aspec == Element::Dummy || site.endK.aspec == Element::Dummy) {
        bend.form = formWithDummyEnds(ctx, angle, bend.form);
    }
    bend.type = site.type;
    return bend;
}

}  // namespace qlmin
