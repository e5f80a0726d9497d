// The isomer fingerprint: a code per atom for the arrangement of its neighbours. The codes depend on the numbering of
// the atoms, so they compare two geometries of one molecule.
#include <algorithm>
#include <array>
#include <cmath>

#include "qlmin.h"
#include "support/bond_table.h"
#include "support/elements.h"
#include "support/vec3.h"

namespace qlmin {
namespace {

// These numbers are copied as they are into the caller's array, so changing one makes new codes
// differ from those computed earlier for the same geometry.
enum class IsomerCode : int32_t {
    None = 0,
    Terminal = 1,
    TwoCoordinate = 6,
    Trans = 10,
    Cis = 11,
    TransAmide = 12,
    CisAmide = 13,
    OneSidedMultipleBond = 14,
    ThreeSingleBonds = 15,
    FirstOppositeSecond = 20,
    FirstOppositeThird = 21,
    FirstOppositeFourth = 22,
    RightHanded = 30,
    LeftHanded = 31,
    Achiral = 32,
};

constexpr double rightAngle = 1.570795;
constexpr double nearlyStraight = 3.0;  // rad

/// An atom's neighbours in ascending order, except that the partner in its highest multiple bond comes last.
struct Shell {
    static constexpr int capacity = 4;

    int count = 0;  ///< above the capacity, nothing else is known
    std::array<int, capacity> atoms{};
    bool hasMultipleBond = false;

    // Valid only while the count is within the capacity, as a longer span would run past the
    // array. Callers therefore test the count before they ask for members or hydrogens.
    std::span<const int> members() const { return std::span(atoms).first(count); }
};

struct Stereochemistry {
    BondTable bonds;
    std::span<const int32_t> elements;
    std::span<const Vec3> xyz;

    Shell sortedNeighbours(int atom) const;
    IsomerCode codeOf(int atom) const;

private:
    bool isHydrogen(int atom) const { return elements[atom] == Element::H; }
    auto hydrogensIn(const Shell& shell) const {
        return std::ranges::count_if(shell.members(), [&](int atom) { return isHydrogen(atom); });
    }
    bool isTrans(int a, int b, int c, int d) const {
        // If d is b itself there is no dihedral to measure, and the answer is false. Otherwise an
        // angle of more than a quarter turn, in either direction, is trans.
        return d != b && std::abs(dihedralAngle(xyz[a], xyz[b], xyz[c], xyz[d])) > rightAngle;
    }

    IsomerCode amideCode(int atom, const Shell& shell) const;
    IsomerCode threeCoordinateCode(int atom, const Shell& shell) const;
    IsomerCode fourCoordinateCode(int atom, const Shell& shell) const;
};

Shell Stereochemistry::sortedNeighbours(int atom) const {
    Shell shell;
    if (!bonds.holds(atom) || !bonds.isIntact(atom)) return shell;
    // Pairs compare by type first and then by atom, so among equal bonds the higher-numbered
    // partner wins. Starting from a single bond means that only a higher type can set
    // hasMultipleBond.
    std::pair<int, int> highest{BondType::Single, 0};  // type, atom
    for (const Neighbour neighbour : bonds.neighbours(atom)) {
        if (neighbour.type < BondType::Single || neighbour.atom < 0 || neighbour.atom >= std::ssize(xyz)) continue;
        // A fifth neighbour ends the search with a count of 5, which codeOf turns into None. The
        // return comes before the write, which would otherwise land outside the array.
        if (++shell.count > Shell::capacity) return shell;
        shell.atoms[shell.count - 1] = neighbour.atom;
        highest = std::max(highest, {neighbour.type, neighbour.atom});
    }
    shell.hasMultipleBond = highest.first > BondType::Single;
    // The key puts false before true, so the partner goes to the end and the others follow by
    // number: a double bond to 2 and single bonds to 7 and 4 give 4, 7, 2.
    std::ranges::stable_sort(std::span(shell.atoms).first(shell.count), {}, [&](int neighbour) {
        return std::pair(shell.hasMultipleBond && neighbour == highest.second, neighbour);
    });
    return shell;
}

/// For the carbon of a secondary amide, how O=C-N-H is arranged.
IsomerCode Stereochemistry::amideCode(int atom, const Shell& shell) const {
    // The caller has made sure of three neighbours and a multiple bond, so the last place holds
    // the partner in that bond. The nitrogen is only a candidate from one of the other two places
    // until the elements are tested below.
    const int oxygen = shell.atoms[2];
    const int nitrogen = shell.atoms[elements[shell.atoms[0]] == Element::N ? 0 : 1];
    if (elements[atom] != Element::C || elements[oxygen] != Element::O || elements[nitrogen] != Element::N) {
        return IsomerCode::None;
    }
    const Shell onNitrogen = sortedNeighbours(nitrogen);
    if (onNitrogen.count != 3 || onNitrogen.hasMultipleBond || hydrogensIn(onNitrogen) != 1) return IsomerCode::None;
    // Exactly one of the first three places is known to be a hydrogen, so the search succeeds
    // before it reaches the unused fourth.
    const int hydrogen = *std::ranges::find_if(onNitrogen.atoms, [&](int other) { return isHydrogen(other); });
    return isTrans(oxygen, atom, nitrogen, hydrogen) ? IsomerCode::TransAmide : IsomerCode::CisAmide;
}

IsomerCode Stereochemistry::threeCoordinateCode(int atom, const Shell& shell) const {
    if (!shell.hasMultipleBond) return IsomerCode::ThreeSingleBonds;
    if (const IsomerCode code = amideCode(atom, shell); code != IsomerCode::None) return code;
    const int partner = shell.atoms[2];
    const Shell onPartner = sortedNeighbours(partner);
    // A partner without three neighbours offers no arrangement to compare; the oxygen of a ketone,
    // bonded only to its carbon, ends here.
    if (onPartner.count != 3) return IsomerCode::OneSidedMultipleBond;
    // Each side is represented by its first neighbour in the sorted order, which is why the code
    // depends on the numbering.
    return isTrans(shell.atoms[0], atom, partner, onPartner.atoms[0]) ? IsomerCode::Trans : IsomerCode::Cis;
}

IsomerCode Stereochemistry::fourCoordinateCode(int atom, const Shell& shell) const {
    // Arms point from the neighbour to the centre. Reversing both leaves the angle between them
    // unchanged, but reversing all three changes the sign of the triple product at the end.
    const auto arm = [&](int place) { return xyz[atom] - xyz[shell.atoms[place]]; };
    const auto opposite = [&](int a, int b) { return vecAngle(arm(a), arm(b)) > nearlyStraight; };
    // Both pairs must be nearly straight, more than about 172 degrees, for an arrangement to count
    // as flat. These tests come before the one for hydrogens, so a flat centre with two hydrogens
    // still tells which neighbour is opposite the first.
    if (opposite(0, 1) && opposite(2, 3)) return IsomerCode::FirstOppositeSecond;
    if (opposite(0, 2) && opposite(1, 3)) return IsomerCode::FirstOppositeThird;
    if (opposite(0, 3) && opposite(1, 2)) return IsomerCode::FirstOppositeFourth;
    if (hydrogensIn(shell) >= 2) return IsomerCode::Achiral;
    // Three arms settle the handedness, and the fourth neighbour is not needed. With the centre at
    // the origin and the first three neighbours on the positive x, y and z axes, the product is -1
    // and the result LeftHanded; so is a product of exactly 0.
    return vecDot(arm(2), vecCross(arm(0), arm(1))) > 0 ? IsomerCode::RightHanded : IsomerCode::LeftHanded;
}

IsomerCode Stereochemistry::codeOf(int atom) const {
    const Shell shell = sortedNeighbours(atom);
    switch (shell.count) {
    case 1: return IsomerCode::Terminal;
    case 2: return IsomerCode::TwoCoordinate;
    case 3: return threeCoordinateCode(atom, shell);
    case 4: return fourCoordinateCode(atom, shell);
    default: return IsomerCode::None;
    }
}

}  // namespace
}  // namespace qlmin

int32_t fingerPrintIsomer(int32_t nAtoms, const int32_t* bondTable, const int32_t* atomicNumbers, const double* coords,
                          int32_t* codes) {
    using namespace qlmin;
    if (nAtoms <= 0 || codes == nullptr) return 0;
    // Cleared before the other pointers are tested, so a call that lacks input still leaves None
    // for every atom.
    std::fill_n(codes, nAtoms, 0);
    if (bondTable == nullptr || atomicNumbers == nullptr || coords == nullptr) return 0;
    // The view can write, but nothing here does.
    const Stereochemistry molecule{BondTable(const_cast<int32_t*>(bondTable)), std::span(atomicNumbers, nAtoms),
                                   asVectors(coords, nAtoms)};
    for (int atom = 0; atom < nAtoms; ++atom) codes[atom] = static_cast<int32_t>(molecule.codeOf(atom));
    return 0;
}
