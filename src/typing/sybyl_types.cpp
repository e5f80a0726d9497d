// The table of SYBYL types, the labels of x-types and the van der Waals radii of the elements.
#include "typing/sybyl_types.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "support/elements.h"
#include "support/hints.h"
#include "typing/geometry_class.h"
#include "typing/type_rule.h"

namespace qlmin {
namespace {

// Translates SYBYL type codes into labels, geometries, elements and hydrogen-bonding roles, and
// supplies default types and van der Waals wells. A code from 0 up to OtherElement indexes
// namedTypes, and isNamed guards each such access. A negative code lies outside the table: the
// label and the steric number read it as a negated geometry class, but sybylAtomicNumber reads it
// as a negated atomic number, so a caller must know which kind it holds. Nothing here keeps state;
// the tables are constant.
enum HydrogenBonding : unsigned { Inert = 0, Host = 1, Partner = 2 };

// The type code is the position in namedTypes, so the rows must stay in the order of the SybylType
// values. A row left out at the end would have a null name.
struct NamedType {
    const char* name;
    int geometry;
    int element;
    unsigned hydrogenBonding = Inert;
};

/// A partner of a polar hydrogen, whose van der Waals distance to it is shortened, is an atom that accepts a hydrogen
/// bond: the nitrogens that have a lone pair, the oxygens, and fluorine.
constexpr std::array<NamedType, SybylType::OtherElement> namedTypes{{
    {"", Geometry::None, Element::H},
    {"C.3", Geometry::Tetrahedral, Element::C},
    {"C.2", Geometry::Trigonal, Element::C},
    {"C.ar", Geometry::Trigonal, Element::C},
    {"C.1", Geometry::Linear, Element::C},
    {"N.3", Geometry::Tetrahedral, Element::N, Host | Partner},
    {"N.2", Geometry::Trigonal, Element::N, Host | Partner},
    {"N.1", Geometry::Linear, Element::N, Partner},
    {"O.3", Geometry::Tetrahedral, Element::O, Host | Partner},
    {"O.2", Geometry::Trigonal, Element::O, Partner},
    {"S.3", Geometry::Tetrahedral, Element::S},
    {"N.ar", Geometry::Trigonal, Element::N, Partner},
    {"P.3", Geometry::Tetrahedral, Element::P},
    {"H", Geometry::Terminal, Element::H},
    {"Br", Geometry::Terminal, Element::Br},
    {"Cl", Geometry::Terminal, Element::Cl},
    {"F", Geometry::Terminal, Element::F, Host | Partner},
    {"I", Geometry::Terminal, Element::I},
    {"S.2", Geometry::Trigonal, Element::S},
    {"N.pl3", Geometry::Trigonal, Element::N, Host},
    {"LP", Geometry::None, Element::Dummy},
    {"Na", Geometry::Terminal, Element::Na},
    {"K", Geometry::Terminal, Element::K},
    {"Ca", Geometry::Linear, Element::Ca},
    {"Li", Geometry::Terminal, Element::Li},
    {"Al", Geometry::Trigonal, Element::Al},
    {"Du", Geometry::None, Element::Dummy},
    {"Si", Geometry::Tetrahedral, Element::Si},
    {"N.am", Geometry::Trigonal, Element::N, Host},
    {"S.O", Geometry::Tetrahedral, Element::S},
    {"S.O2", Geometry::Tetrahedral, Element::S},
    {"N.4", Geometry::Tetrahedral, Element::N, Host},
}};

/// The default type of each element that has one.
constexpr std::array sybylDefaultTypes{SybylType::H,  SybylType::Li, SybylType::C3, SybylType::N3,
                                       SybylType::O3, SybylType::F,  SybylType::Na, SybylType::Al,
                                       SybylType::Si, SybylType::P3, SybylType::S3, SybylType::Cl,
                                       SybylType::K,  SybylType::Ca, SybylType::Br, SybylType::I};

/// Å, by atomic number.
// clang-format off
constexpr std::array<double, 113> vdwRadii{
    0.01,
    1.20, 1.40,
    1.82, 1.78, 1.74, 1.70, 1.55, 1.52, 1.47, 1.54,
    2.27, 2.22, 2.16, 2.10, 1.80, 1.80, 1.75, 1.88,
    2.75, 2.57, 2.56, 2.54, 2.52, 2.50, 2.48, 2.46, 2.44, 2.42, 2.41, 2.40, 2.40, 2.10, 1.85, 1.90, 1.85, 2.02,
    3.10, 2.80, 2.77, 2.74, 2.71, 2.68, 2.65, 2.62, 2.59, 2.56, 2.53, 2.51, 2.50, 2.20, 2.10, 2.06, 1.98, 2.16,
    3.45, 3.03, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98,
                      2.94, 2.90, 2.86, 2.82, 2.78, 2.74, 2.70, 2.65, 2.62, 2.60, 2.30, 2.35, 2.22, 2.11, 2.30,
    3.45, 3.03, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98, 2.98,
                      2.94, 2.90, 2.86, 2.82, 2.78, 2.74, 2.70, 2.65, 2.62};
// clang-format on
static_assert(vdwRadii.back() != 0);

// Given to each pair without a ligand point, whatever its elements.
constexpr double defaultWellDepth = 0.12;  // kcal/mol
constexpr VdwWell ligandPointWell{10.0, 0.0};
// Longer x-type labels are cut to this many characters before they are padded.
constexpr std::size_t maxLabelLength = 7;

// OtherElement itself is outside, being one past the last row.
bool isNamed(int type) { return type >= 0 && type < SybylType::OtherElement; }

/// Safe also for the lowest integer, which a host may pass as a hint code.
int negated(int value) { return -std::max(value, -std::numeric_limits<int>::max()); }

// The search maps each default type to its element through namedTypes, so nitrogen finds N3 by way
// of the N.3 row. Iron has no entry and gives OtherElement. Dummies are answered first, since no
// default type has their element and they would end up as OtherElement too.
int sybylDefaultType(int element) {
    if (element == Element::Dummy) return SybylType::None;
    const auto* found = std::ranges::find(sybylDefaultTypes, element, sybylAtomicNumber);
    return found == sybylDefaultTypes.end() ? SybylType::OtherElement : *found;
}

double vdwRadius(int element) { return vdwRadii[std::clamp<int>(element, 0, vdwRadii.size() - 1)]; }

}  // namespace

// Replaces the untyped codes in place and leaves every other code as it is. In the ForX mode the
// atomic numbers are not read; otherwise there must be one for each untyped atom.
void defaultAtomTypes(DefaultTypes mode, std::span<int32_t> hintCodes, std::span<const int32_t> atomicNumbers) {
    for (std::size_t atom = 0; atom < hintCodes.size(); ++atom) {
        if (hintCodes[atom] != untypedHint) continue;
        hintCodes[atom] = mode == DefaultTypes::ForX ? -Geometry::Terminal : sybylDefaultType(atomicNumbers[atom]);
    }
}

// None has a row but an empty name, so it is labelled as an x-type, like the codes outside the
// table.
TypeName sybylTypeLabel(int type, int element) {
    if (isNamed(type) && type != SybylType::None) return paddedName(namedTypes[type].name);
    return formatXTypeLabel(negated(type), element);
}

// Codes from -1 down to -Geometry::Unknown give back their class, and others outside the table
// give None. The lower bound is tested before the sign is turned, so the lowest integer is never
// negated.
int sybylStericNumber(int type) {
    if (isNamed(type)) return namedTypes[type].geometry;
    return type < 0 && type >= -Geometry::Unknown ? -type : Geometry::None;
}

// A code of -26 gives 26, iron. Codes from OtherElement upwards count as carbon.
int sybylAtomicNumber(int type) {
    if (isNamed(type)) return namedTypes[type].element;
    return type < 0 ? negated(type) : Element::C;
}

// Codes outside the table are neither hosts nor partners. The roles are separate bits, as an atom
// can have both: N.3 does, while N.am is a host only and N.1 a partner only.
bool isPolarHydrogenHost(int type) { return isNamed(type) && (namedTypes[type].hydrogenBonding & Host); }

bool isHydrogenBondPartner(int type) { return isNamed(type) && (namedTypes[type].hydrogenBonding & Partner); }

// One ligand point is enough to give the pair zero depth, and the elements are then not read.
// Otherwise the radii add up: carbon and oxygen give 1.70 + 1.52 = 3.22 Å.
VdwWell defaultXVdw(int elementI, int elementJ, int classI, int classJ) {
    if (classI == Geometry::LigandPoint || classJ == Geometry::LigandPoint) return ligandPointWell;
    return {vdwRadius(elementI) + vdwRadius(elementJ), defaultWellDepth};
}

// Carbon of class 4 becomes C.4_, and of unknown class C.D0. A ligand point has its own label only
// if it is also a dummy; with a real element it is labelled by its class number.
TypeName formatXTypeLabel(int geometryClass, int element) {
    if (geometryClass == Geometry::LigandPoint && element == Element::Dummy) return paddedName("Lig_");
    const std::string suffix = geometryClass == Geometry::Unknown ? "D0" : std::to_string(geometryClass) + '_';
    return paddedName((elementSymbol(element) + ('.' + suffix)).substr(0, maxLabelLength));
}

void makeXTypeLabels(std::span<const int32_t> classes, std::span<const int32_t> elements, std::span<TypeName> labels) {
    for (std::size_t atom = 0; atom < labels.size(); ++atom) {
        // The class may come with either sign, so -4 and 4 give the same label. Going through
        // negated keeps the lowest integer from overflowing.
        labels[atom] = formatXTypeLabel(std::max(classes[atom], negated(classes[atom])), elements[atom]);
    }
}

}  // namespace qlmin
