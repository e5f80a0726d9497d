// What the atoms of an aromatic ring become under MMFF94. The last row that fits wins.
#include "typing/mmff_rules.h"
#include "typing/mmff_types.h"
#include "typing/rule_notation.h"

namespace qlmin {
namespace {

using namespace notation;
using enum MmffType::Number;
using enum RingPlace::Place;

// What a row demands of the ring around the atom, and of the atom's position in it. The helpers
// below fill it in and retype copies it into an AromaticRule, so nothing of it remains once the
// table is built.
struct Site {
    int ringSize;
    // Looked at for five-membered rings alone; findAromaticRule does not compare the place for
    // other sizes.
    int place = Any;
    // Both flags must equal the ring's own. A row without cation does not fit a cationic ring, so
    // a type that is wanted in both needs a row for each, as OFUR and STHI have.
    bool cation = false;
    bool anion = false;
};

// Six-membered rings need no place and no charge, because describeCandidate sets both charge flags
// for five-membered rings alone.
constexpr Site sixRing{6};
// The place is counted from the atom that gives the lone pair: Donor is that atom, Alpha is next
// to it, Beta two bonds away, and NoDonor is used when no such atom is known.
constexpr Site fiveRing(int place) { return {5, place}; }
constexpr Site cationRing(int place) { return {.ringSize = 5, .place = place, .cation = true}; }
constexpr Site anionRing(int place) { return {.ringSize = 5, .place = place, .anion = true}; }

// The rank plays no part in choosing among these rows. It counts when the chosen row is offered to
// the atom, whose present rule may outrank it: CB+ with 5 replaces a CNN+ given with 4.
constexpr AromaticRule retype(std::string_view oldSymbol, int element, Site site, std::string_view newSymbol, int type,
                              Priority rank = priority(0)) {
    // The element goes in twice: once into the rule the atom will carry, and once into the row
    // itself, where it is compared with the element of the atom's present type. The extra ring
    // demand is not set here and keeps its default.
    return {.oldSymbol = paddedName<AromaticRule::Symbol>(oldSymbol),
            .newRule = rule(newSymbol, type, element, bonded, rank),
            .element = element,
            .ringSize = site.ringSize,
            .l5 = site.place,
            .imCat = site.cation,
            .n5Anion = site.anion};
}

// The search runs from the end, so a general row must stand before the special ones that overlap
// it. A C5B carbon in the Alpha place fits both the "C*" row for C5A and the later "C5B" row for
// C5, and gets C5. Moved above the "C*" rows, the "C5B" row would lose to them. Rows that overlap
// by symbol can still be told apart by coordination, since the new type must have the same crd as
// the old one.
constexpr auto rows = std::to_array({
    retype("C*", C, sixRing, "CB", AromaticC),
    retype("N*", N, sixRing, "NPYD", PyridineN),
    retype("NCN+", N, sixRing, "NPD+", PyridiniumN, priority(4)),
    retype("N+=C", N, sixRing, "NPD+", PyridiniumN),
    retype("N=+N", N, sixRing, "NPD+", PyridiniumN),
    retype("NGD+", N, sixRing, "NPD+", PyridiniumN),
    retype("N2OX", N, sixRing, "NPOX", PyridineOxideN),
    // Outranks the amidinium carbon, but not a fused five-membered ring.
    retype("CNN+", C, sixRing, "CB+", AromaticC, priority(5)),
    retype("C*", C, fiveRing(NoDonor), "C5", Aromatic5C, priority(5)),
    retype("C*", C, fiveRing(Alpha), "C5A", Alpha5C, priority(5)),
    retype("C*", C, fiveRing(Beta), "C5B", Beta5C, priority(5)),
    retype("C5B", C, fiveRing(Alpha), "C5", Aromatic5C, priority(9)),
    retype("C5A", C, fiveRing(Beta), "C5", Aromatic5C, priority(9)),
    retype("N*", N, fiveRing(Any), "NPYD", PyridineN),
    retype("N*", N, fiveRing(Donor), "NPYL", PyrroleN, priority(6)),
    retype("N*", N, fiveRing(Alpha), "N5A", Alpha5N, priority(5)),
    retype("N*", N, fiveRing(Beta), "N5B", Beta5N, priority(5)),
    retype("N*", N, cationRing(Alpha), "N5A", Alpha5N, priority(5)),
    retype("N*", N, cationRing(Beta), "N5B", Beta5N, priority(5)),
    retype("N*", N, cationRing(NoDonor), "N5", Aromatic5N, priority(5)),
    retype("N*", N, fiveRing(NoDonor), "N5", Aromatic5N, priority(5)),
    retype("C*", C, cationRing(Alpha), "C5A", Alpha5C, priority(6)),
    retype("C*", C, cationRing(Beta), "C5B", Beta5C, priority(6)),
    retype("CNN+", C, cationRing(Any), "CIM+", ImidazoliumC, priority(7)),
    retype("CGD+", C, cationRing(Any), "CIM+", ImidazoliumC, priority(7)),
    retype("C=*", C, cationRing(NoDonor), "C5", Aromatic5C, priority(5)),
    retype("CCNa", C, cationRing(NoDonor), "C5", Aromatic5C, priority(5)),
    retype("CB", C, cationRing(NoDonor), "C5", Aromatic5C, priority(5)),
    retype("CB*", C, cationRing(NoDonor), "C5", Aromatic5C, priority(5)),
    retype("CSP2", C, cationRing(NoDonor), "C5", Aromatic5C, priority(5)),
    retype("N5A", N, fiveRing(Beta), "N5", Aromatic5N, priority(5)),
    retype("N5B", N, fiveRing(Alpha), "N5", Aromatic5N, priority(5)),
    retype("N2OX", N, fiveRing(Alpha), "N5AX", AzoleOxideN, priority(7)),
    retype("N2OX", N, fiveRing(Beta), "N5BX", AzoleOxideN, priority(7)),
    retype("N2OX", N, fiveRing(NoDonor), "N5OX", AzoleOxideN, priority(7)),
    retype("NCN+", N, cationRing(Any), "NIM+", ImidazoliumN, priority(5)),
    retype("NC=*", N, cationRing(Any), "NIM+", ImidazoliumN, priority(5)),
    retype("NGD+", N, cationRing(Any), "NIG+", ImidazoliumN, priority(5)),
    retype("NPD+", N, cationRing(Any), "NIM+", ImidazoliumN, priority(5)),
    retype("N+=*", N, fiveRing(Alpha), "N5A+", ImidazoliumN, priority(5)),
    retype("N+=*", N, fiveRing(Beta), "N5B+", ImidazoliumN, priority(5)),
    retype("N+=*", N, fiveRing(NoDonor), "N5+", ImidazoliumN, priority(5)),
    retype("NPD+", N, fiveRing(Alpha), "N5A+", ImidazoliumN, priority(5)),
    retype("NPD+", N, fiveRing(Beta), "N5B+", ImidazoliumN, priority(5)),
    retype("NPD+", N, fiveRing(NoDonor), "N5+", ImidazoliumN, priority(5)),
    retype("NCN+", N, fiveRing(Alpha), "N5A+", ImidazoliumN, priority(5)),
    retype("NCN+", N, fiveRing(Beta), "N5B+", ImidazoliumN, priority(5)),
    retype("NCN+", N, fiveRing(NoDonor), "N5+", ImidazoliumN, priority(5)),
    retype("NM", N, anionRing(Donor), "N5M", AzolideN, priority(5)),
    retype("NM", N, anionRing(Alpha), "N5M", AzolideN, priority(5)),
    retype("NM", N, anionRing(Beta), "N5M", AzolideN, priority(5)),
    retype("NM", N, anionRing(NoDonor), "N5M", AzolideN, priority(5)),
    retype("N=*", N, anionRing(Donor), "N5M", AzolideN, priority(5)),
    retype("N=*", N, anionRing(Alpha), "N5M", AzolideN, priority(5)),
    retype("N=*", N, anionRing(Beta), "N5M", AzolideN, priority(5)),
    retype("N=*", N, anionRing(NoDonor), "N5M", AzolideN, priority(5)),
    retype("NP*", N, anionRing(Any), "N5M", AzolideN, priority(5)),
    retype("C*", C, anionRing(Any), "C5", Aromatic5C, priority(5)),
    retype("C*", C, anionRing(Alpha), "C5", Aromatic5C, priority(5)),
    retype("C*", C, anionRing(Beta), "C5", Aromatic5C, priority(5)),
    retype("O*", O, fiveRing(Any), "OFUR", FuranO),
    retype("O*", O, cationRing(Any), "OFUR", FuranO),
    retype("S*", S, fiveRing(Any), "STHI", ThiopheneS),
    retype("S*", S, cationRing(Any), "STHI", ThiopheneS),
});

}  // namespace

// The span points into rows, which has static storage, so pointers to its rows stay valid for the
// whole run. With constinit it is ready before any dynamic initialisation begins.
constinit const std::span<const AromaticRule> aromaticRules = rows;

}  // namespace qlmin
