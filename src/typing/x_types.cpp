// The process-wide table of x-types, and the estimates of their properties.
#include "typing/x_types.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <optional>

#include "support/messages.h"
#include "typing/mmff_type_props.h"
#include "typing/rule_dump.h"
#include "typing/sybyl_types.h"

namespace qlmin {
namespace {

// Makes up types for atoms from the elements around them and their geometry, and keeps them in one
// array for the whole process. assignXType builds the atom's pattern and looks for an equal stored
// one; failing that, makeXType fills a new slot or takes over one that the molecule does not use,
// and registers estimated MMFF94 properties under its number. Entries point straight into the
// array. Its rows never move, but taking over a slot changes what older pointers to it see.
constinit std::array<TypeRule, maxXTypes> xTypeRules{};
constinit int nXTypes = 0;

Rules storedRules() { return std::span(xTypeRules).first(nXTypes); }

/// The atom's bonding with elements in place of atoms, and the geometry of all those bonds.
BondPattern patternOf(const TypingRun& run, int atom) {
    BondVectors bonds;
    const auto elementsOf = [&](const NeighbourList& neighbours) {
        NeighbourSpecs specs;
        for (const int neighbour : neighbours) {
            // For a methane carbon the singles become a count of 4 and the elements 1, 1, 1, 1. A
            // positive count means exactly that many, so the stored row does not fit atoms with
            // more neighbours.
            specs.specs[specs.count++] = run.entries[neighbour].element;
            bonds.add(run.xyz[neighbour] - run.xyz[atom]);
        }
        return specs;
    };
    const BondingEntry& entry = run.entries[atom];
    // The calls must stay in the order of the pattern's fields. Each one also adds its bond
    // vectors, which is why the geometry can be worked out only after the braces are done.
    BondPattern pattern{entry.element,
                        entry.nConn,
                        elementsOf(entry.singles),
                        elementsOf(entry.doubles),
                        elementsOf(entry.triples),
                        elementsOf(entry.quadruples),
                        elementsOf(entry.aromatics),
                        elementsOf(entry.ligands)};
    pattern.geometry = geometryFromBonds(bonds.all());
    return pattern;
}

/// Stricter than a rule's match, to which a dummy's element and a geometry of 0 are wildcards.
bool isSamePattern(const BondPattern& a, const BondPattern& b) {
    const auto same = [&](NeighbourSpecs BondPattern::*kind) {
        // The elements may come in any order, so 6, 1 equals 1, 6. The count has to be compared as
        // well: a dummy is stored as 0, just like an unused place, and carbon plus dummy would
        // otherwise equal carbon alone.
        return (a.*kind).count == (b.*kind).count && std::ranges::is_permutation((a.*kind).specs, (b.*kind).specs);
    };
    return a.element == b.element && a.geometry == b.geometry && same(&BondPattern::singles) &&
           same(&BondPattern::doubles) && same(&BondPattern::triples) && same(&BondPattern::quadruples) &&
           same(&BondPattern::aromatics) && same(&BondPattern::ligands);
}

int multipleBondOrder(const BondPattern& pattern) {
    // The order of the tests decides for atoms with several kinds of bond: aromatic comes first,
    // then the highest order.
    if (pattern.aromatics.count != 0) return 2;
    if (pattern.quadruples.count != 0) return 4;
    if (pattern.triples.count != 0) return 3;
    return pattern.doubles.count != 0 ? 2 : 0;
}

/// Solves MMFF94's combination rules for the A and G that give the element's default well.
void estimateVdw(MmffTypeProps& props) {
    constexpr double slaterKirkwoodFactor = 181.16;
    const VdwWell well = defaultXVdw(props.aspec, props.aspec, Geometry::Terminal, Geometry::Terminal);
    props.vdwAlpha = 1.0;
    props.vdwN = 2.5;
    // MMFF94 takes the radius of a like pair as A times the fourth root of alpha. With alpha set
    // to 1, A is simply the default radius.
    props.vdwA = well.rStar;
    // This is the well depth formula for two equal atoms, solved for G. With a radius of 4 and a
    // depth of 0.05, the root of 1/2.5 is 0.632, the quotient about 1.43 and G about 1.196.
    props.vdwG = std::sqrt(std::sqrt(props.vdwAlpha / props.vdwN) * 2 * well.eps * std::pow(well.rStar, 6) /
                           slaterKirkwoodFactor);
    props.vdwDA = '-';
}

MmffTypeProps estimateProps(const BondPattern& pattern, int type) {
    MmffTypeProps props;
    // The type stands for itself at the first three levels and ends in 0, MMFF94's wildcard.
    props.equiv = {type, type, type, 0};
    props.aspec = pattern.element;
    props.crd = pattern.nConn;
    props.val = pattern.singles.count + 2 * pattern.doubles.count + 3 * pattern.triples.count +
                4 * pattern.quadruples.count + pattern.aromatics.count / 2;
    props.mltb = multipleBondOrder(pattern);
    props.arom = pattern.aromatics.count != 0;
    props.lin = pattern.geometry == Geometry::Linear;
    props.sbmb = props.mltb != 0 && pattern.singles.count != 0;
    props.chargeMark = pattern.ligands.count != 0 ? ChargeMark::Plus : ChargeMark::None;
    props.geometry = pattern.geometry;
    estimateVdw(props);
    return props;
}

std::optional<int> findSlot(const BondPattern& pattern) {
    for (int slot = 0; slot < nXTypes; ++slot) {
        // A parameter file that was read since may have claimed the number.
        if (isSamePattern(xTypeRules[slot].pattern, pattern) && isXType(xTypeRules[slot].type)) return slot;
    }
    return std::nullopt;
}

std::optional<int> openSlot() {
    // A number is requested only while there is room, so a full table uses none up. If no number
    // is left, the table stays as it was.
    const std::optional<int> type = nXTypes < maxXTypes ? newXTypeNumber() : std::nullopt;
    if (!type) return std::nullopt;
    // Only the number is set here; makeXType fills in the name and pattern.
    xTypeRules[nXTypes].type = *type;
    return nXTypes++;
}

std::optional<int> findIdleSlot(const TypingRun& run) {
    std::bitset<maxTypeNumber + 1> inMolecule;
    for (const BondingEntry& entry : run.entries) {
        // Atoms of this molecule that already received an x-type protect its slot, since their
        // entries point to it. The extra bit makes maxTypeNumber itself a valid index.
        if (isXType(entry.type())) inMolecule.set(entry.type());
    }
    for (int slot = 0; slot < nXTypes; ++slot) {
        const int type = xTypeRules[slot].type;
        if (isXType(type) && !inMolecule[type]) return slot;
    }
    return std::nullopt;
}

std::optional<int> makeXType(const TypingRun& run, const BondPattern& pattern) {
    const TypeName name = formatXTypeLabel(pattern.geometry, pattern.element);
    std::optional<int> slot = openSlot();
    if (!slot) slot = findIdleSlot(run);
    if (!slot) {
        mmPutText("WARNING: Maximum number of Forcefield types have been used\n");
        mmPrintf("         %d maximum types, %d maximum x-types\n", maxTypeNumber, maxXTypes);
        return std::nullopt;
    }
    // A slot that is taken over keeps its number. Row and properties must be replaced together, or
    // the number would pair the new pattern with the old estimates.
    const int type = xTypeRules[*slot].type;
    xTypeRules[*slot] = {name, type, pattern};
    setXTypeProps(type, estimateProps(pattern, type));
    return slot;
}

void printProps(int type) {
    const MmffTypeProps& p = mmffTypeProps(type);
    mmPrintf("  %3d  %3d %2d %1d %1d %1d %1d %1d %1d ", type, p.aspec, p.crd, p.val, p.pilp, p.mltb, p.arom, p.lin,
             p.sbmb);
    mmPrintf("%s%+6.3f", p.chargeMark == ChargeMark::Plus ? " + " : "   ", p.formalCharge);
    mmPrintf("  %6.3f %6.3f %6.3f %6.3f %c ", p.vdwAlpha, p.vdwN, p.vdwA, p.vdwG, p.vdwDA);
    mmPrintf(" %7.3f %7.3f  %2d", p.pbci, p.fcadj, p.geometry);
    // The heading has five equivalence columns but only four values are stored, so the last one
    // prints as 0.
    mmPrintf(" %3d %3d %3d %3d %3d\n", p.equiv[0], p.equiv[1], p.equiv[2], p.equiv[3], 0);
}

}  // namespace

XTypeOrigin assignXType(TypingRun& run, int atom) {
    const BondPattern pattern = patternOf(run, atom);
    const std::optional<int> stored = findSlot(pattern);
    const std::optional<int> slot = stored ? stored : makeXType(run, pattern);
    if (!slot) return XTypeOrigin::Exhausted;
    run.entries[atom].rule = &xTypeRules[*slot];
    // Made also covers a slot that was taken over, as its properties are new too.
    return stored ? XTypeOrigin::Reused : XTypeOrigin::Made;
}

void dumpXTypes() {
    if (nXTypes == 0) return;
    mmPutText("\nDumping X-Types created:\n ..Type Patterns\n");
    dumpRuleTable({storedRules()});
    mmPutText("\n ..Default Params\n");
    mmPrintf("  PROP %29s VDW %28s PBCI %11sX DEF\n", " ", " ", " ");
    mmPutText(
        "* type anum c v p m a l s d   chrg   alpha   N-i    A-i    G-i  A/D   pbci   fcadj    x   1   2   3   4   "
        "5\n");
    for (const TypeRule& stored : storedRules()) {
        // The pattern list above shows all filled slots, while this one leaves out numbers that
        // are no longer x-types. It can therefore be shorter.
        if (isXType(stored.type)) printProps(stored.type);
    }
    mmPutText("\n");
}

}  // namespace qlmin
