// Point groups by their Schoenflies symbols, and the two spellings of their names.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qlsym {

enum class Family { C1, Cs, Ci, Cn, Cnv, Cnh, Sn, Dn, Dnd, Dnh, T, Td, Th, O, Oh, I, Ih, CInfV, DInfH, Kh };

struct PointGroup {
    Family family = Family::C1;
    int axisOrder = 1;  ///< The number in the symbol; for a symbol without one, the highest order of a rotation.
};

struct FamilyTraits {
    Family family;
    std::string_view name;       ///< As callers store it.
    std::string_view printable;  ///< 'n' stands for the axis order.
    int rigidMotions;            ///< Translations and rotations of the whole molecule that keep every operation.
    bool fixesOnePoint;          ///< Nothing but the origin stays in place under all operations.
    bool chiral;                 ///< Rotations only.
};

inline constexpr std::size_t nameSize = 3;
/// Padded with blanks and terminated.
using PrintableName = std::array<char, nameSize + 1>;

const FamilyTraits& traitsOf(Family family);
std::optional<Family> familyNamed(std::string_view name);
/// "C2v", "Oh ", "C12"; an order that does not fit stays a letter: "Dnh".
PrintableName printableName(PointGroup group);

}  // namespace qlsym
