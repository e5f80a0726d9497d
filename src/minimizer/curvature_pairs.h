// The curvature that one inner loop met, kept to precondition the next (Morales and Nocedal, SIAM J. Optim. 10, 1079
// (2000)).
#pragma once

#include <algorithm>
#include <span>

#include "support/allocation.h"
#include "support/vec3.h"

namespace qlmin {

/// Σ a·b over every component. The reference BLAS sums one product after the other, and the inner loop takes six of
/// these a step.
double vectorDot(std::span<const Vec3> a, std::span<const Vec3> b);

/// Pairs (d, H·d) of the conjugate directions of an inner loop, the newest kept when there are more than fit. Around an
/// inverse M⁻¹, they make its limited-memory BFGS update P: symmetric and positive definite when M⁻¹ is, and with
/// P·(H·d) = d for the newest pair. On a protein the loop spends most of its steps finding the soft directions that
/// M, which holds the valence terms alone, knows nothing of, and the next Newton step meets the same ones again.
class CurvaturePairs {
public:
    CurvaturePairs(std::size_t nVariableAtoms, int capacity);

    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    void clear() { count_ = 0; }

    /// Keeps d and w = H·d, whose curvature d·w must be positive. Where the steps leave out the rigid motions, so must
    /// the products: P is then symmetric in the space that is left. `project` takes them out of the kept copy of w.
    template <class Project>
    void add(std::span<const Vec3> d, std::span<const Vec3> w, double curvature, Project&& project) {
        newest_ = (newest_ + 1) % capacity_;
        count_ = std::min(count_ + 1, capacity_);
        const auto slot = static_cast<std::ptrdiff_t>(newest_ * n_);
        std::ranges::copy(d, directions_.begin() + slot);
        std::ranges::copy(w, products_.begin() + slot);
        project(std::span(products_).subspan(slot, n_));
        inverseCurvatures_[newest_] = 1 / curvature;
    }

    /// z = P·r, with `solve(q, z)` writing z = M⁻¹·q; r and z must not overlap.
    template <class Solve>
    void apply(std::span<const Vec3> r, std::span<Vec3> z, Solve&& solve) {
        std::ranges::copy(r, scratch_.begin());
        for (int age = 0; age < count_; ++age) {
            const int k = slotOf(age);
            weights_[k] = inverseCurvatures_[k] * vectorDot(direction(k), scratch_);
            axpy(-weights_[k], product(k), scratch_);
        }
        solve(std::span<const Vec3>(scratch_), z);
        for (int age = count_ - 1; age >= 0; --age) {
            const int k = slotOf(age);
            axpy(weights_[k] - inverseCurvatures_[k] * vectorDot(product(k), z), direction(k), z);
        }
    }

private:
    /// The slot of the pair that is `age` pairs older than the newest.
    int slotOf(int age) const { return (newest_ - age + capacity_) % capacity_; }
    std::span<const Vec3> direction(int slot) const { return std::span(directions_).subspan(slot * n_, n_); }
    std::span<const Vec3> product(int slot) const { return std::span(products_).subspan(slot * n_, n_); }

    static void axpy(double factor, std::span<const Vec3> x, std::span<Vec3> y);

    std::size_t n_;
    int capacity_;
    int count_ = 0;
    int newest_ = -1;
    CountedVector<Vec3> directions_, products_, scratch_;
    CountedVector<double> inverseCurvatures_, weights_;
};

}  // namespace qlmin
