// The minimum-image convention.
#pragma once

#include <cmath>
#include <limits>

#include "context/ff_context.h"
#include "support/lanes.h"

namespace qlmin {

/// A box's lengths in single precision, for products that stream far pairs by the million.
struct SingleBox {
    float length[3], divisor[3];

    /// Rounds as `PeriodicBox` does, by adding 1.5 · 2²³.
    void takeNearestImage(float& dx, float& dy, float& dz) const {
        constexpr float shift = 0x1.8p23F;
        dx -= length[0] * ((dx / divisor[0] + shift) - shift);
        dy -= length[1] * ((dy / divisor[1] + shift) - shift);
        dz -= length[2] * ((dz / divisor[2] + shift) - shift);
    }
};

/// An axis whose box length is not positive and finite does not repeat.
class PeriodicBox {
public:
    PeriodicBox() = default;
    explicit PeriodicBox(const FFContext& ctx) : periodic_(boundaryOf(ctx.keyFlags2) == Boundary::PeriodicBox) {
        for (int axis = 0; periodic_ && axis < 3; ++axis) {
            const double length = ctx.molecule->boxSize[axis];
            if (length > 0 && length < endless) length_[axis] = divisor_[axis] = length;
        }
    }

    bool periodic() const { return periodic_; }
    /// Whether any axis repeats.
    bool repeats() const { return divisor_.x < endless || divisor_.y < endless || divisor_.z < endless; }

    /// Has no branches, so loops over it vectorise.
    Vec3 nearestImage(Vec3 d) const {
        return {d.x - length_.x * rounded(d.x / divisor_.x), d.y - length_.y * rounded(d.y / divisor_.y),
                d.z - length_.z * rounded(d.z / divisor_.z)};
    }

    double squaredDistance(Vec3 a, Vec3 b) const { return squaredLength(periodic_ ? nearestImage(a - b) : a - b); }

    /// The same for four separations at a time. A separation of exactly half a box may take either image, whose block
    /// s·d dᵀ + p·1 is the same.
    void takeNearestImages(Lanes& dx, Lanes& dy, Lanes& dz) const {
        takeNearestImage(dx, length_.x, divisor_.x);
        takeNearestImage(dy, length_.y, divisor_.y);
        takeNearestImage(dz, length_.z, divisor_.z);
    }

    SingleBox inSinglePrecision() const {
        SingleBox single{};
        for (int axis = 0; axis < 3; ++axis) {
            single.length[axis] = static_cast<float>(length_[axis]);
            single.divisor[axis] = static_cast<float>(divisor_[axis]);
        }
        return single;
    }

private:
    static constexpr double endless = std::numeric_limits<double>::infinity();

    /// std::round, which compilers do not vectorise. The constant is the double just below a half.
    static double rounded(double t) { return std::trunc(t + std::copysign(0.49999999999999994, t)); }
    /// Rounds d / divisor to the nearest whole number, ties to even, by adding 1.5 · 2⁵², which leaves no fraction
    /// below 2⁵¹.
    static void takeNearestImage(Lanes& d, double length, double divisor) {
        constexpr double shift = 0x1.8p52;
        const Lanes boxes = (d / divisor + shift) - shift;
        d -= length * boxes;
    }

    bool periodic_ = false;
    Vec3 length_;
    Vec3 divisor_{endless, endless, endless};
};

}  // namespace qlmin
