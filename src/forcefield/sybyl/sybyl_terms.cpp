/*
 * Turns the typed atoms and the parameter rows into stretches, van der Waals wells, bends,
 * out-of-plane terms and torsions. Each kind first looks for a row; without one, the keyword flags
 * choose between a rule, the current geometry and a zero term, as far as that kind provides for
 * them. A list of sources grows in step with each list of terms, for the reports. Stretches must
 * come before the van der Waals table, which prints them, and bends before torsions, whose rule is
 * handed the terms built so far.
 */
#include "forcefield/sybyl/sybyl_terms.h"

#include <algorithm>

#include "forcefield/sybyl/sybyl_lookup.h"
#include "forcefield/term_reports.h"
#include "support/elements.h"
#include "support/messages.h"
#include "typing/geometry_class.h"
#include "typing/sybyl_types.h"

namespace qlmin {
namespace {

// A key outside the range of the file's types, which gives polar hydrogens a van der Waals class
// of their own.
constexpr int polarHydrogenClass = 913;
/// Of R* between a polar hydrogen and an atom that accepts hydrogen bonds.
constexpr double hydrogenBondScale = 0.7;

Source rowSource(int endA, int endB) {
    if (endA == anyType && endB == anyType) return Source::TwoWildcards;
    return endA == anyType || endB == anyType ? Source::OneWildcard : Source::FileRow;
}

bool hasVdwRow(int type) { return type >= 1 && type <= nSybylTypes; }

}  // namespace

SybylTerms::SybylTerms(FFContext& ctx, std::span<const Vec3> xyz, const SybylParameters& parameters)
    : ctx_(ctx), xyz_(xyz), parameters_(parameters), rules_(ctx, xyz) {}

void SybylTerms::addStretches() {
    forEachPlainBond(ctx_, [&](int i, int j, int bondType) {
        // A ligand bond gets a stretch only if one of its ends is a dummy atom.
        if (bondType == BondType::Ligand && !ctx_.isDummy(i) && !ctx_.isDummy(j)) return;
        if (const auto stretch = stretchOf(i, j, bondType)) {
            appendStretch(ctx_.terms, i, j, stretch->value);
            stretchSources_.push_back(stretch->source);
        }
    });
}

// Without a row, Extend takes precedence over FMissing, and FMissing over DefZero. The last two
// take the present distance as the rest length, so the bond starts unstrained. With none of the
// flags there is no stretch, and the caller adds neither a term nor a source.
auto SybylTerms::stretchOf(int i, int j, int bondType) -> std::optional<Sourced<Stretch>> {
    if (const auto* row = findStretchRow(parameters_, typeOf(i), typeOf(j), bondType)) {
        return {{row->stretch, Source::FileRow}};
    }
    usedExtensions_ = true;
    if (ctx_.keywordPrintLevel() >= 2) {
        mmPrintf(" Missing SYBYL stretch term. atoms %3d-%3d (%2d %2d)\n", i + 1, j + 1, typeOf(i), typeOf(j));
    }
    if (allows(KeyFlag::Extend)) return {{rules_.defaultXStretch(i, j, bondType), Source::XRule}};
    const double length = pointDistance(xyz_[i], xyz_[j]);
    if (allows(KeyFlag::FMissing)) return {{{length, 600}, Source::CurrentGeometry}};
    if (allows(KeyFlag::DefZero)) return {{{length, 0}, Source::Zero}};
    return std::nullopt;
}

// Atoms are grouped by key, so that wells are worked out for pairs of classes and not for pairs of
// atoms. The key is then turned back into a type, an element and a polar flag for each class.
void SybylTerms::addVdwTable() {
    CountedVector<int> keyOfAtom(ctx_.nAtoms);
    for (int atom = 0; atom < ctx_.nAtoms; ++atom) keyOfAtom[atom] = vdwKeyOf(atom);
    const CountedVector<int> keys = assignVdwClasses(ctx_.nonbonded, keyOfAtom);

    CountedVector<VdwClass> classes(keys.size());
    for (int atom = 0; atom < ctx_.nAtoms; ++atom) {
        const int key = keyOfAtom[atom];
        const bool polar = key == polarHydrogenClass;
        const int type = polar ? SybylType::H : key;
        const int element = type > nSybylTypes ? ctx_.atomicNumbers[atom] : sybylAtomicNumber(type);
        // Atoms of one class write to the same entry.
        classes[ctx_.nonbonded.vdwClass[atom]] = {type, element, polar};
    }

    CountedVector<Source> sources;
    fillLennardJonesTable(ctx_, keys, {}, [&](int a, int b) {
        const Sourced<VdwWell> well = wellOf(classes[a], classes[b]);
        sources.push_back(well.source);
        return well.value;
    });
    if (ctx_.keywordPrintLevel() < 2) return;
    printHarmonicStretches(ctx_, stretchSources_);
    printLennardJonesPairs(ctx_, keys, sources);
}

// Atoms without a positive type are keyed by their negated atomic number, so iron gives -26 and
// shares no class with a typed atom. The degree is tested before the neighbour is read, as a
// hydrogen without bonds has none.
int SybylTerms::vdwKeyOf(int atom) const {
    const int type = typeOf(atom);
    if (type < 1) return -ctx_.atomicNumbers[atom];
    const bool polar = type == SybylType::H && ctx_.bondTable.degree(atom) == 1 &&
                       isPolarHydrogenHost(typeOf((*ctx_.bondTable.neighbours(atom)).atom));
    return polar ? polarHydrogenClass : type;
}

auto SybylTerms::wellOf(const VdwClass& a, const VdwClass& b) -> Sourced<VdwWell> {
    if (hasVdwRow(a.type) && hasVdwRow(b.type)) {
        VdwWell well = combine(parameters_.vdwOfType[a.type], parameters_.vdwOfType[b.type]);
        // Only R* shrinks and the depth stays: a combined R* of 3.0 becomes 2.1.
        if ((a.polarHydrogen && isHydrogenBondPartner(b.type)) || (b.polarHydrogen && isHydrogenBondPartner(a.type))) {
            well.rStar *= hydrogenBondScale;
        }
        return {well, Source::FileRow};
    }
    usedExtensions_ = true;
    if (ctx_.keywordPrintLevel() >= 2) mmPrintf(" Missing SYBYL VdW terms atom types %3d-%3d\n", a.type, b.type);
    // A well of zero depth, with a nonzero R*.
    if (!allows(KeyFlag::Extend | KeyFlag::FMissing)) return {{1.0, 0}, Source::Zero};
    const auto geometry = [](int element) {
        return element == Element::Dummy ? Geometry::LigandPoint : Geometry::Terminal;
    };
    return {defaultXVdw(a.element, b.element, geometry(a.element), geometry(b.element)), Source::XRule};
}

void SybylTerms::addBendsAndOop() {
    CountedVector<Source> sources;
    forEachAngle(ctx_, [&](const Angle& angle) {
        const auto bend = bendOf(angle);
        if (!bend) return;
        // A zero angle or constant in a row, or the zero constant that DefZero gives, means no
        // bend. Returning before the push keeps the sources in step with the terms.
        if (bend->value.theta0 == 0 || bend->value.k == 0) {
            // The ends are still too close for a van der Waals term.
            silentEnds_.push_back({angle.i, angle.k});
            return;
        }
        appendBend(ctx_.terms, angle, bend->value);
        sources.push_back(bend->source);
    });
    // Both lists of ends are filled while the angles are visited, repellingEnds_ by ruleBendOf, so
    // they can be handed over only after the loop.
    addPairs(ctx_.pairs.angle14Pairs, repellingEnds_);
    addPairs(ctx_.pairs.ligandAnglePairs, silentEnds_);
    if (reportsTerms(ctx_)) printHarmonicAngles(ctx_, sources);
    addOop();
}

// Unlike a missing stretch, a missing bend still gets a term when no flag is set: a weak one of
// 0.02 about the present angle, against 0.5 under FMissing.
auto SybylTerms::bendOf(const Angle& angle) -> std::optional<Sourced<Bend>> {
    if (const auto* row = findBendRow(parameters_, typeOf(angle.i), typeOf(angle.j), typeOf(angle.k))) {
        return {{row->bend, rowSource(row->typeI, row->typeK)}};
    }
    usedExtensions_ = true;
    if (reportsTerms(ctx_)) {
        mmPrintf(" Missing SYBYL Angle term, atoms %3d-%3d-%3d\n", angle.i + 1, angle.j + 1, angle.k + 1);
    }
    if (allows(KeyFlag::Extend)) return ruleBendOf(angle);
    const double theta = currentAngle(xyz_, angle);
    if (allows(KeyFlag::FMissing)) return {{{theta, 0.5}, Source::CurrentGeometry}};
    if (allows(KeyFlag::DefZero)) return {{{theta, 0}, Source::Zero}};
    return {{{theta, 0.02}, Source::Default}};
}

/// A ligand point is held by its bonds, and keeps its ligand's plane square to the bond to the metal.
auto SybylTerms::ruleBendOf(const Angle& angle) -> std::optional<Sourced<Bend>> {
    if (rules_.geometryOf(angle.j) == Geometry::LigandPoint) {
        const int typeIJ = plainBondType(ctx_, angle.i, angle.j);
        const int typeJK = plainBondType(ctx_, angle.j, angle.k);
        const auto [weaker, stronger] = std::minmax(typeIJ, typeJK);
        // With both bonds below Single there is no bend at the point. With one below and the other
        // exactly Single, the angle is held at 90°. Other combinations go on to the general rule.
        if (stronger < BondType::Single) return std::nullopt;
        if (weaker < BondType::Single && stronger == BondType::Single) return {{{90, 0.08}, Source::XRule}};
    }
    if (rules_.endsInOwnPoint(angle)) return std::nullopt;

    const Bend bend = rules_.xBendParams(angle);
    if (bend.k != 0) return {{bend, Source::XRule}};
    // Where the geometry is unknown, the repulsion of the ends stands in for the angle.
    repellingEnds_.push_back({angle.i, angle.k});
    // An empty result makes addBendsAndOop return at once, so these ends do not also land in
    // silentEnds_.
    return std::nullopt;
}

void SybylTerms::addOop() {
    CountedVector<Source> sources;
    forEachTrivalentCentre(ctx_, CountedBonds::Ordinary, [&](const OopTerm& term) {
        const auto* row = findOopRow(parameters_, typeOf(term.j));
        const bool byRule = allows(KeyFlag::Extend) && rules_.geometryOf(term.j) == Geometry::Trigonal;
        // A row has the last word: if its constant is zero, the centre gets no term even where the
        // rule would supply one. Without a row, only a trigonal centre under Extend gets one.
        if (row != nullptr ? row->k == 0 : !byRule) return;
        appendOop(ctx_.terms, term, row != nullptr ? row->k : xOopParam);
        sources.push_back(row != nullptr ? Source::FileRow : Source::XRule);
    });
    if (reportsTerms(ctx_)) printOopDistances(ctx_, sources);
}

void SybylTerms::addTorsions() {
    forEachTorsion(ctx_, [&](const Dihedral& path) {
        const Sourced<Twist> twist = torsionOf(path);
        // Twists that do not fit the series are dropped here, together with their source.
        if (!twist.value.fitsSeries()) return;
        appendTorsion(ctx_.terms, path, twist.value);
        torsionSources_.push_back(twist.source);
    });
}

auto SybylTerms::torsionOf(const Dihedral& path) -> Sourced<Twist> {
    const std::array types{typeOf(path.i), typeOf(path.j), typeOf(path.k), typeOf(path.l)};
    // This must come before the lookup, because the wildcard at the end of a torsion row would
    // accept a shapeless type. Such a path is not reported as missing either.
    if (std::ranges::any_of(types, isShapeless)) return {};

    if (const auto* row = findTorsionRow(parameters_, types, plainBondType(ctx_, path.j, path.k))) {
        const Twist twist = twistOf(*row);
        // Printed at any print level; addTorsions then leaves the term out.
        if (!twist.fitsSeries()) mmPrintf("WARNING: Unexpectd order for sybyl torsion. (%d)\n", twist.periodicity);
        return {twist, rowSource(row->typeI, row->typeL)};
    }
    usedExtensions_ = true;
    const bool reports = reportsTerms(ctx_);
    if (reports) {
        mmPrintf("Missing Torsional Parameter: atoms (%d) %2d %2d (%d)\n", path.i + 1, path.j + 1, path.k + 1,
                 path.l + 1);
    }
    if (allows(KeyFlag::Extend)) return {rules_.xTorsionParams(path, restAngles(ctx_.terms, path, 120)), Source::XRule};
    if (allows(KeyFlag::DefZero)) return {};
    if (reports) mmPrintf("Using default forces of 0.2\n");
    // FMissing has no branch of its own here and ends in this default. With ½·V·(1 + cos 3φ), it
    // is 0.2 kcal/mol at φ = 0 and zero at 60°.
    return {{3, 0.2}, Source::Default};
}

void SybylTerms::printTorsions() const {
    if (reportsTerms(ctx_)) printSybylTorsions(ctx_, torsionSources_);
}

}  // namespace qlmin
