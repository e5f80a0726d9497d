// The chain rule to second order, for terms of more than two atoms.
//
// Such a term depends on its "arms", the vectors from one of its atoms, the hub, to each of the others. A kernel takes
// an internal coordinate of the arms, passes it through its potential with `chain`, and hands the result to `addTerm`.
// With everything inlined and the loops over arms unrolled early, the compiler keeps no `Jet` in memory, which saves a
// third of the time.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "context/energy_state.h"
#include "context/valence_terms.h"
#include "energy/evaluation.h"

namespace qlmin {

struct Arm {
    Vec3 d;
    double r, inverse;
};

inline Arm measuredArm(Vec3 d) {
    const double r = vecLength(d);
    return {d, r, 1 / r};
}

/// Takes the length from the cache when the arm is a bond.
inline Arm armAlong(Vec3 d, int bond, const BondCache& lengths) {
    return bond == noBond ? measuredArm(d) : Arm{d, lengths[bond].r, lengths[bond].inverse};
}

/// A function of n arms with its derivatives, as far as `level` asks for them.
template <int n, Derivatives level>
struct Jet {
    static constexpr bool hasFirst = level >= Derivatives::First;
    static constexpr bool hasSecond = level == Derivatives::Second;

    double value = 0;
    std::array<Vec3, hasFirst ? n : 0> first;
    std::array<Mat3, hasSecond ? n*(n + 1) / 2 : 0> blocks;

    /// ∂²/∂arm_a ∂arm_b, for a ≤ b.
    Mat3& second(int a, int b) { return blocks[b * (b + 1) / 2 + a]; }
    const Mat3& second(int a, int b) const { return blocks[b * (b + 1) / 2 + a]; }
};

/// a bᵀ + b aᵀ.
constexpr Mat3 symmetricOuter(Vec3 a, Vec3 b) { return outer(a, b) + outer(b, a); }

/// Once 1 - x² falls below this, the slope of an arc sine or cosine grows no further.
inline constexpr double arcGuard = 1e-8;

/// The slope of asin x and of -acos x.
inline double arcSlope(double x) { return 1 / std::sqrt(std::max(1 - x * x, arcGuard)); }

/// f(g(x)), with f taken at the value of g.
constexpr Curve chain(Curve f, Curve g) {
    return {f.value, f.slope * g.slope, f.curvature * g.slope * g.slope + f.slope * g.curvature};
}

/// f(q(arms)), with f taken at the value of q.
template <int n, Derivatives level>
Jet<n, level> chain(Curve f, const Jet<n, level>& q) {
    Jet<n, level> result{f.value};
    if constexpr (level >= Derivatives::First) {
#pragma GCC unroll 3
        for (int a = 0; a < n; ++a) result.first[a] = f.slope * q.first[a];
    }
    if constexpr (level == Derivatives::Second) {
#pragma GCC unroll 3
        for (int b = 0; b < n; ++b) {
#pragma GCC unroll 3
            for (int a = 0; a <= b; ++a) {
                result.second(a, b) = outer(f.curvature * q.first[a], q.first[b]) + f.slope * q.second(a, b);
            }
        }
    }
    return result;
}

/// The derivatives of f(q, r) that involve the length r of an arm.
struct LengthDependence {
    double slope;      ///< ∂f/∂r
    double curvature;  ///< ∂²f/∂r²
    double mixed;      ///< ∂²f/∂q∂r
};

/// Completes the derivatives of f, which `chain` formed with the length of arm `which` held constant.
template <int which, int n, Derivatives level>
void addLengthDependence(Jet<n, level>& f, const Jet<n, level>& q, const Arm& arm, LengthDependence partial) {
    if constexpr (level >= Derivatives::First) f.first[which] += partial.slope * arm.inverse * arm.d;
    if constexpr (level == Derivatives::Second) {
        const Vec3 mixed = partial.mixed * arm.inverse * arm.d;
        f.second(which, which) += radialBlock({0, partial.slope, partial.curvature}, arm.d, arm.inverse);
#pragma GCC unroll 3
        for (int a = 0; a <= which; ++a) f.second(a, which) += outer(q.first[a], mixed);
#pragma GCC unroll 3
        for (int b = which; b < n; ++b) f.second(which, b) += outer(mixed, q.first[b]);
    }
}

/// Spreads the derivatives of an energy over the atoms and returns its value. Moving all the atoms together changes
/// nothing, which gives the hub's share.
template <int n, Derivatives level>
double addTerm(const Jet<n, level>& energy, int hub, const int (&ends)[n], const Evaluation& at) {
    if constexpr (level >= Derivatives::First) {
        Vec3 sum;
#pragma GCC unroll 3
        for (int a = 0; a < n; ++a) {
            at.gradient[ends[a]] += energy.first[a];
            sum += energy.first[a];
        }
        at.gradient[hub] -= sum;
    }
    if constexpr (level == Derivatives::Second) {
        Mat3 hubBlock;
#pragma GCC unroll 3
        for (int a = 0; a < n; ++a) {
            Mat3 row = energy.second(a, a);
            at.hessian.ownBlock(ends[a]) += row;
#pragma GCC unroll 3
            for (int b = 0; b < a; ++b) row += transposed(energy.second(b, a));
#pragma GCC unroll 3
            for (int b = a + 1; b < n; ++b) {
                at.hessian.addCoupling(ends[a], ends[b], energy.second(a, b));
                row += energy.second(a, b);
            }
            at.hessian.addCoupling(ends[a], hub, -row);
            hubBlock += row;
        }
        at.hessian.ownBlock(hub) += hubBlock;
    }
    return energy.value;
}

/// Adds up term(level, item) over a list, with the level as a compile-time constant.
template <class Items, class Term>
[[gnu::flatten]] double sumTerms(const Items& items, Derivatives level, Term&& term) {
    return withDerivatives(level, [&](auto constantLevel) {
        double sum = 0;
        for (const auto& item : items) sum += term(constantLevel, item);
        return sum;
    });
}

}  // namespace qlmin
