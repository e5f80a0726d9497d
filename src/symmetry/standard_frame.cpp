// Symmetry elements: counted to name the group, and lined up with the coordinate axes.
#include "symmetry/standard_frame.h"

#include <algorithm>

namespace qlsym {
namespace {

constexpr double rounding = 1e-11;

/// How often an operation must be applied to give the identity.
int orderOf(const Mat3& matrix, std::size_t groupOrder) {
    // Counting starts with the matrix itself, so the identity has order 1. For a threefold
    // rotation the powers M and M² fail the test and M³ passes, which gives 3. The group's order
    // bounds the loop, since no element of a finite group has a higher one.
    int order = 1;
    for (Mat3 power = matrix; !isIdentity(power) && order < static_cast<int>(groupOrder); ++order) {
        power = power * matrix;
    }
    return order;
}

bool isInversion(const Mat3& matrix) { return isIdentity(-matrix); }
// An improper matrix with turn θ has trace 2 cos θ - 1, which reaches 1 only for a mirror, where θ
// is 0.
bool isMirror(const Mat3& matrix) { return !isProper(matrix) && trace(matrix) > 1 - rounding; }

/// The axis of a rotation or improper rotation, or the normal of a mirror; not for the identity or the inversion.
Vec3 axisOf(const Mat3& matrix) {
    // Negating an improper matrix leaves a rotation about the same line; a mirror becomes the half
    // turn about its normal.
    const Mat3 rotation = isProper(matrix) ? matrix : -matrix;
    // R + Rᵀ - 2 cos θ = 2 (1 - cos θ) a aᵀ
    const Mat3 dyad = rotation + transposed(rotation) - qlmin::scaledIdentity(trace(rotation) - 1);
    // Each row is the axis times one of its components, and the longest avoids rows that vanish. A
    // half turn about z gives rows 0, 0 and (0, 0, 4). The identity and the inversion would leave
    // three zero rows and no direction.
    return unit(std::ranges::max(std::array{dyad.x, dyad.y, dyad.z}, {}, qlmin::squaredLength));
}

/// A kind of symmetry element.
struct Element {
    bool proper;
    int order;
};
constexpr Element mirrorPlane = {false, 2};
constexpr Element twofoldAxis = {true, 2};
constexpr Element fourfoldAxis = {true, 4};
constexpr Element fourfoldImproperAxis = {false, 4};

std::vector<Vec3> axesOf(const Group& group, Element element) {
    std::vector<Vec3> axes;
    for (const Operation& operation : group) {
        const Mat3& matrix = operation.matrix;
        // The inversion is improper and of order 2, just like a mirror, but has no axis, so it is
        // left out by name. One line may be listed several times, as a rotation and its inverse
        // share it; that only repeats frames.
        if (isProper(matrix) == element.proper && !isInversion(matrix) &&
            orderOf(matrix, group.size()) == element.order) {
            axes.push_back(axisOf(matrix));
        }
    }
    return axes;
}

/// What a family puts on z and, unless the turn about z is free, on x or y.
struct Convention {
    Element principal;
    std::optional<Element> secondary;
};

std::optional<Convention> conventionOf(PointGroup name) {
    // For Sn the order in the name belongs to the improper axis, so that case builds its own
    // element.
    const Element mainAxis = {true, name.axisOrder};
    switch (name.family) {
    case Family::Cs: return Convention{mirrorPlane};
    case Family::Cn:
    case Family::Cnh: return Convention{mainAxis};
    case Family::Sn: return Convention{{false, name.axisOrder}};
    case Family::Cnv: return Convention{mainAxis, mirrorPlane};
    case Family::Dn:
    case Family::Dnh: return Convention{mainAxis, twofoldAxis};
    // In D2d all rotation axes are twofold, so a twofold principal would not single one out; the
    // fourfold improper axis does.
    case Family::Dnd: return Convention{name.axisOrder == 2 ? fourfoldImproperAxis : mainAxis, twofoldAxis};
    case Family::T:
    case Family::Td:
    case Family::Th:
    case Family::I:
    case Family::Ih: return Convention{twofoldAxis, twofoldAxis};
    case Family::O:
    case Family::Oh: return Convention{fourfoldAxis, fourfoldAxis};
    // C1, Ci, the linear groups and the single atom have no convention here, and standardAxes
    // answers with the identity.
    default: return std::nullopt;
    }
}

/// The right-handed frames with z on one line and x or y on the other.
void addFrames(std::vector<Mat3>& frames, Vec3 principal, Vec3 secondary) {
    // Removes what is left of the secondary line along the principal one, so that the frame is
    // orthogonal although the caller's test allows a small deviation.
    const Vec3 u = unit(across(secondary, principal));
    const Vec3 v = vecCross(principal, u);
    // An axis has no preferred sign, and the secondary line may go on x or y: two choices of z
    // times four of x make eight frames. Taking y as z × x keeps each one right-handed.
    for (const Vec3 z : {principal, -principal}) {
        for (const Vec3 x : {u, v, -u, -v}) frames.push_back({x, vecCross(z, x), z});
    }
}

struct Census {
    int rotations = 0;  ///< The identity included.
    int highestOrder = 1;
    int mirrors = 0;
    bool chiral = true;
    bool centrosymmetric = false;
};

Census censusOf(const Group& group) {
    Census census;
    for (const Operation& operation : group) {
        const Mat3& matrix = operation.matrix;
        if (isProper(matrix)) {
            ++census.rotations;
            // Only rotations count towards the highest order; improper operations can have a
            // higher one, as in S4, where it is 4 against 2.
            census.highestOrder = std::max(census.highestOrder, orderOf(matrix, group.size()));
        } else {
            census.chiral = false;
            census.mirrors += isMirror(matrix) ? 1 : 0;
            census.centrosymmetric |= isInversion(matrix);
        }
    }
    return census;
}

/// The family of the rotations alone.
Family rotationFamily(const Census& census) {
    const int n = census.highestOrder;
    // Must come first, since a single rotation with n = 1 would also pass as Cn.
    if (n == 1) return Family::C1;
    if (census.rotations == n) return Family::Cn;
    if (census.rotations == 2 * n) return Family::Dn;
    return n == 3 ? Family::T : n == 4 ? Family::O : Family::I;
}

Family familyOf(const Census& census) {
    const Family rotations = rotationFamily(census);
    if (census.chiral) return rotations;
    switch (rotations) {
    case Family::C1: return census.centrosymmetric ? Family::Ci : Family::Cs;
    // Cnh has one mirror and Cnv has n, which is at least 2 here because C1 has its own case.
    case Family::Cn: return census.mirrors == 0 ? Family::Sn : census.mirrors == 1 ? Family::Cnh : Family::Cnv;
    // Dnd has n mirrors and Dnh has n + 1: two for D2d, three for D2h.
    case Family::Dn: return census.mirrors == census.highestOrder ? Family::Dnd : Family::Dnh;
    case Family::T: return census.centrosymmetric ? Family::Th : Family::Td;
    case Family::O: return Family::Oh;
    default: return Family::Ih;
    }
}

}  // namespace

PointGroup classify(const Group& group) {
    const Census census = censusOf(group);
    const Family family = familyOf(census);
    // The rotations of an Sn group are every second power of its improper axis, so their highest
    // order is doubled: S4 contains only a twofold rotation and S6 a threefold one.
    return {family, family == Family::Sn ? 2 * census.highestOrder : census.highestOrder};
}

Mat3 axesAlong(Vec3 line) {
    // Choosing the sign with z.z ≥ 0 keeps the divisor 1 + z.z below at 1 or more. The line must
    // be a unit vector.
    const Vec3 z = line.z < 0 ? -line : line;
    // The x axis is carried along by the smallest turn between the line and z, so a line already
    // on z gives the identity. For the line (1, 0, 0) the rows become (0, 0, -1), (0, 1, 0) and
    // (1, 0, 0).
    const Vec3 x = identity.x - z.x / (1 + z.z) * (z + identity.z);
    return {x, vecCross(z, x), z};
}

Mat3 standardAxes(PointGroup name, const Group& group) {
    const auto convention = conventionOf(name);
    if (!convention) return identity;
    const std::vector<Vec3> principals = axesOf(group, convention->principal);
    // Without a secondary element the turn about z is free, and any principal will do as they all
    // lie on one line. at() throws if the group lacks the element.
    if (!convention->secondary) return axesAlong(principals.at(0));

    std::vector<Mat3> frames;
    for (const Vec3 secondary : axesOf(group, *convention->secondary)) {
        for (const Vec3 principal : principals) {
            // Drops pairs that cannot share a frame. For even n the twofold axes of Dnh include
            // the principal axis itself, and in T or O the two lists are the same.
            if (std::abs(vecDot(principal, secondary)) < 1e-6) addFrames(frames, principal, secondary);
        }
    }
    // The trace grows as the angle of a turn shrinks, so this picks the frame closest to the
    // present orientation. A molecule already in standard orientation finds a frame of trace 3,
    // the identity. With no frames at all, at(0) throws.
    return frames.at(std::ranges::max_element(frames, {}, qlmin::trace) - frames.begin());
}

void changeFrame(Group& group, const Mat3& axes) {
    for (Operation& operation : group) {
        // The transpose serves as the inverse, so the axes must be orthogonal. Images stay valid,
        // because renaming the axes does not change which atom goes where.
        operation.matrix = axes * operation.matrix * transposed(axes);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                double& entry = operation.matrix[row][column];
                const double whole = std::round(entry) + 0.0;  // the sum turns -0 into 0
                // Entries such as 1e-17 or 1 - 1e-16 become exactly 0 or 1, while a true fraction
                // like the 0.5 of a threefold turn is far from any whole number and stays.
                if (std::abs(entry - whole) < rounding) entry = whole;
            }
        }
    }
}

}  // namespace qlsym
