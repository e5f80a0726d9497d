// What every kernel shares: the point, how far to differentiate, and where the derivatives go.
#pragma once

#include <span>
#include <type_traits>

#include "context/sparse_hessian.h"
#include "support/vec3.h"

namespace qlmin {

enum class Derivatives { None, First, Second };

/// A function of one variable at one point: E, E' and E''.
struct Curve {
    double value = 0, slope = 0, curvature = 0;
};

constexpr Curve operator+(Curve a, Curve b) {
    return {a.value + b.value, a.slope + b.slope, a.curvature + b.curvature};
}

constexpr Curve operator*(double s, Curve a) { return {s * a.value, s * a.slope, s * a.curvature}; }

constexpr Curve operator*(Curve a, Curve b) {
    return {a.value * b.value, a.slope * b.value + a.value * b.slope,
            a.curvature * b.value + 2 * a.slope * b.slope + a.value * b.curvature};
}

/// ½kd².
constexpr Curve harmonic(double k, double d) { return {0.5 * k * d * d, k * d, k}; }

/// A kernel returns its energy and adds to `gradient` and `hessian` as far as `level` says.
struct Evaluation {
    std::span<const Vec3> xyz;
    Derivatives level;
    std::span<Vec3> gradient;
    SparseHessian& hessian;
};

/// Calls kernel(level) with the level as a compile-time constant, so that each loop carries only the code it needs.
template <class Kernel>
auto withDerivatives(Derivatives level, Kernel&& kernel) {
    switch (level) {
    case Derivatives::None: return kernel(std::integral_constant<Derivatives, Derivatives::None>());
    case Derivatives::First: return kernel(std::integral_constant<Derivatives, Derivatives::First>());
    default: return kernel(std::integral_constant<Derivatives, Derivatives::Second>());
    }
}

/// ∂²E/∂d² of an energy that depends on the length of d alone; `inverse` is 1/|d|.
constexpr Mat3 radialBlock(Curve curve, Vec3 d, double inverse) {
    const double tangential = curve.slope * inverse;
    return outer((curve.curvature - tangential) * inverse * inverse * d, d) + scaledIdentity(tangential);
}

/// Spreads the derivatives of a term in the distance of two atoms over them; d = x_i - x_j.
template <Derivatives level>
void addPairTerm(Curve curve, Vec3 d, double inverse, int i, int j, const Evaluation& at) {
    if constexpr (level >= Derivatives::First) {
        const Vec3 pull = curve.slope * inverse * d;
        at.gradient[i] += pull;
        at.gradient[j] -= pull;
    }
    if constexpr (level == Derivatives::Second) {
        const Mat3 block = radialBlock(curve, d, inverse);
        at.hessian.ownBlock(i) += block;
        at.hessian.ownBlock(j) += block;
        at.hessian.addCoupling(i, j, -block);
    }
}

}  // namespace qlmin
