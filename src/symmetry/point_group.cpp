// The table of point-group families.
#include "symmetry/point_group.h"

#include <algorithm>
#include <charconv>

namespace qlsym {
namespace {

// clang-format off
constexpr FamilyTraits families[] = {
    //              name   printed rigid one point chiral
    {Family::C1,    "C1 ", "C1",   6,    false,    true},
    {Family::Cs,    "CS ", "Cs",   3,    false,    false},
    {Family::Ci,    "CI ", "Ci",   3,    true,     false},
    {Family::Cn,    "CN ", "Cn",   2,    false,    true},
    {Family::Cnv,   "CNV", "Cnv",  1,    false,    false},
    {Family::Cnh,   "CNH", "Cnh",  1,    true,     false},
    {Family::Sn,    "SN ", "Sn",   1,    true,     false},
    {Family::Dn,    "DN ", "Dn",   0,    true,     true},
    {Family::Dnd,   "DND", "Dnd",  0,    true,     false},
    {Family::Dnh,   "DNH", "Dnh",  0,    true,     false},
    {Family::T,     "T  ", "T",    0,    true,     true},
    {Family::Td,    "TD ", "Td",   0,    true,     false},
    {Family::Th,    "TH ", "Th",   0,    true,     false},
    {Family::O,     "O  ", "O",    0,    true,     true},
    {Family::Oh,    "OH ", "Oh",   0,    true,     false},
    {Family::I,     "I  ", "I",    0,    true,     true},
    {Family::Ih,    "IH ", "Ih",   0,    true,     false},
    {Family::CInfV, "CIV", "C*v",  1,    false,    false},
    {Family::DInfH, "DiH", "D*h",  0,    true,     false},
    {Family::Kh,    "KH ", "Kh",   0,    true,     false},
};
// clang-format on

}  // namespace

// The search result is dereferenced without an end check, so every enumerator of Family needs its
// own row in the table.
const FamilyTraits& traitsOf(Family family) { return *std::ranges::find(families, family, &FamilyTraits::family); }

std::optional<Family> familyNamed(std::string_view name) {
    // The comparison covers all three characters, trailing blanks included: "C1 " is found, "C1"
    // is not.
    const auto* const found = std::ranges::find(families, name, &FamilyTraits::name);
    return found == std::end(families) ? std::nullopt : std::optional(found->family);
}

// The order is written over the 'n' and may spread only into padding. For Cnv the symbol fills all
// three places, so there is room for one digit: order 2 gives "C2v", order 12 fails and the letter
// stays. Cn has room for two, so 12 gives "C12" and 2 gives "C2 ".
PrintableName printableName(PointGroup group) {
    const std::string_view symbol = traitsOf(group.family).printable;
    PrintableName name = {' ', ' ', ' ', '\0'};
    symbol.copy(name.data(), nameSize);
    if (symbol.find('n') != std::string_view::npos) {
        PrintableName numbered = name;
        const std::size_t room = nameSize + 1 - symbol.size();
        // The digits go into a copy because to_chars leaves its range unspecified when the number
        // does not fit, and the lettered name must then still be intact.
        if (std::to_chars(&numbered[1], &numbered[1 + room], group.axisOrder).ec == std::errc()) return numbered;
    }
    return name;
}

}  // namespace qlsym
