/*
 * Gathers charges into multipole expansions, moves these to other centres, turns them into local
 * expansions and evaluates those. Data runs from `addCharge` through `shiftMultipole` and
 * `multipoleToLocal` to `evalLocalExpansion`. Expansions store negative orders as well, and the
 * sums here read them, so a function that computes only the orders m >= 0 must refill the others
 * before it returns. The recurrences and products are templates or have twins for `PerSource`,
 * which carries one number for each of several sources through the same arithmetic.
 */
#include "energy/solid_harmonics.h"

#include <algorithm>

#include "platform/vectorise.h"

namespace qlmin {
namespace {

/// One number for each translation of a batch.
struct PerSource {
    using Vector = double __attribute__((vector_size(translationBatch * sizeof(double))));
    Vector lane;

    double sum() const {
        double total = 0;
        for (std::size_t k = 0; k < translationBatch; ++k) total += lane[k];
        return total;
    }
};

PerSource operator+(const PerSource& a, const PerSource& b) { return {a.lane + b.lane}; }
PerSource operator-(const PerSource& a, const PerSource& b) { return {a.lane - b.lane}; }
PerSource operator*(const PerSource& a, const PerSource& b) { return {a.lane * b.lane}; }
PerSource operator*(double s, const PerSource& a) { return {s * a.lane}; }

template <class Real>
Complex<Real> operator-(const Complex<Real>& a, const Complex<Real>& b) {
    return {a.re - b.re, a.im - b.im};
}

template <class Factor, class Real>
Complex<Real> scaled(const Factor& s, const Complex<Real>& a) {
    return {s * a.re, s * a.im};
}

template <class Real>
Complex<Real> product(const Complex<Real>& a, const Complex<Real>& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

/// sum += a·b
template <class Real>
void addProduct(Complex<Real>& sum, const Complex<Real>& a, const Complex<Real>& b) {
    sum = {sum.re + a.re * b.re - a.im * b.im, sum.im + a.re * b.im + a.im * b.re};
}

constexpr double parity(int n) { return n % 2 == 0 ? 1 : -1; }

/// X(l, -m) = (-1)^m conj X(l, m)
template <class Real>
void fillNegativeOrders(Harmonics<Real>& h) {
    // Order 0 is its own mirror and is left alone. For m = 1 the real part changes sign and the
    // imaginary part does not. Run this only once the positive orders are final.
    for (int l = 1; l <= multipoleOrder; ++l) {
        for (int m = 1; m <= l; ++m) h(l, -m) = {parity(m) * h(l, m).re, -parity(m) * h(l, m).im};
    }
}

/// conj R(d)
Expansion solidHarmonics(Vec3 d) {
    const double r2 = squaredLength(d);
    Expansion h;
    h(0, 0) = {1, 0};
#pragma GCC unroll 8
    for (int m = 0; m <= multipoleOrder; ++m) {
        // Climbs the diagonal first, then each column in l. Nothing is divided by the length of d,
        // so d = 0 is allowed and leaves only h(0, 0) = 1. The first step gives h(1, 1) = (-x/2,
        // y/2).
        if (m > 0) h(m, m) = product(h(m - 1, m - 1), scaled(0.5 / m, Complex<double>{-d.x, d.y}));
#pragma GCC unroll 8
        for (int l = m + 1; l <= multipoleOrder; ++l) {
            h(l, m) = scaled((2 * l - 1) * d.z, h(l - 1, m));
            // For l = m + 1 there is no h(l - 2, m), as its order would exceed its degree. With m
            // = 0 the recurrence gives h(1, 0) = z and h(2, 0) = (3z² - r²) / 4.
            if (l > m + 1) h(l, m) = h(l, m) - scaled(r2, h(l - 2, m));
            h(l, m) = scaled(1.0 / ((l + m) * (l - m)), h(l, m));
        }
    }
    fillNegativeOrders(h);
    return h;
}

/// I(v) for each source; spare lanes get 0.
void irregularHarmonics(std::span<const Translation> sources, Harmonics<PerSource>& h) {
    // Lanes without a source keep an inverse distance of 0, which makes all their harmonics 0.
    // This is what cancels the repeated multipoles that `gatherMultipoles` puts there.
    PerSource x{}, y{}, z{}, inverse{};
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const Vec3 v = sources[k].v;
        x.lane[k] = v.x, y.lane[k] = v.y, z.lane[k] = v.z;
        inverse.lane[k] = 1 / vecLength(v);
    }
    const PerSource inverse2 = inverse * inverse;
    const Complex<PerSource> across{inverse2 * x, inverse2 * y};
    const PerSource along = inverse2 * z;

    h(0, 0) = Complex<PerSource>{inverse, PerSource{}};
    for (int m = 0; m <= multipoleOrder; ++m) {
        if (m > 0) h(m, m) = product(h(m - 1, m - 1), scaled(1.0 - 2 * m, across));
        for (int l = m + 1; l <= multipoleOrder; ++l) {
            h(l, m) = scaled((2.0 * l - 1) * along, h(l - 1, m));
            // With m = 0 this gives z/r³ for l = 1 and (3z² - r²)/r⁵ for l = 2.
            if (l > m + 1) h(l, m) = h(l, m) - scaled((square(l - 1) - square(m)) * inverse2, h(l - 2, m));
        }
    }
    fillNegativeOrders(h);
}

/// Spare lanes repeat the last source.
void gatherMultipoles(std::span<const Translation> sources, Harmonics<PerSource>& multipoles) {
    std::array<const Expansion*, translationBatch> of{};
    // Needs at least one source, since size() - 1 would wrap around for none.
    for (std::size_t k = 0; k < translationBatch; ++k) of[k] = sources[std::min(k, sources.size() - 1)].multipole;
    for (int l = 0; l <= multipoleOrder; ++l) {
        for (int m = 0; m <= l; ++m) {
            Complex<PerSource> gathered{};
            for (std::size_t k = 0; k < translationBatch; ++k) {
                gathered.re.lane[k] = (*of[k])(l, m).re;
                gathered.im.lane[k] = (*of[k])(l, m).im;
            }
            multipoles(l, m) = gathered;
        }
    }
    fillNegativeOrders(multipoles);
}

QLMIN_VECTORISED void translateBatch(std::span<const Translation> sources, Expansion& local) {
    Harmonics<PerSource> multipoles, field;
    gatherMultipoles(sources, multipoles);
    irregularHarmonics(sources, field);
    for (int j = 0; j <= multipoleOrder; ++j) {
        for (int k = 0; k <= j; ++k) {
            Complex<PerSource> sum{};
            // The field is needed at degree n + j, so n stops where that reaches `multipoleOrder`.
            // A lone charge q at its multipole's centre gives L(0, 0) = q/|v| and, through the
            // sign (-1)^j, L(1, 0) = -q·v.z/|v|³.
            for (int n = 0; n + j <= multipoleOrder; ++n) {
                Complex<PerSource> degree{};
                for (int m = -n; m <= n; ++m) addProduct(degree, multipoles(n, m), field(n + j, m + k));
                sum = {sum.re + degree.re, sum.im + degree.im};
            }
            // Only here do the lanes meet: the sources' contributions are added up into the one
            // local expansion.
            local(j, k).re += parity(j) * sum.re.sum();
            local(j, k).im += parity(j) * sum.im.sum();
        }
    }
}

/// Coefficient (n, m) of a local expansion about a new centre; `offset` holds the harmonics of the way there.
Complex<double> shiftedLocal(const Expansion& local, const Expansion& offset, int n, int m) {
    Complex<double> sum{};
    for (int l = 0; l + n <= multipoleOrder; ++l) {
        Complex<double> degree{};
        for (int k = -l; k <= l; ++k) addProduct(degree, local(l + n, k + m), offset(l, k));
        sum = {sum.re + degree.re, sum.im + degree.im};
    }
    return sum;
}

}  // namespace

void addCharge(Expansion& multipole, double charge, Vec3 d) {
    const Expansion h = solidHarmonics(d);
    // Adding all coefficients, negative orders included, keeps the mirror relation without a
    // refill.
    for (std::size_t k = 0; k < h.coefficients.size(); ++k) {
        multipole.coefficients[k].re += charge * h.coefficients[k].re;
        multipole.coefficients[k].im += charge * h.coefficients[k].im;
    }
}

void shiftMultipole(const Expansion& source, Expansion& destination, Vec3 v) {
    // Seen from the new centre a charge at d lies at d - v, hence the minus sign. `source` and
    // `destination` must be different objects, because higher degrees read lower ones of `source`
    // after those of `destination` are written.
    const Expansion h = solidHarmonics(-v);
    for (int l = 0; l <= multipoleOrder; ++l) {
        for (int m = 0; m <= l; ++m) {
            Complex<double> sum = destination(l, m);
            for (int j = 0; j <= l; ++j) {
                // The bounds keep |k| <= j and |m - k| <= l - j. For l = m = 2 and j = 1 only k =
                // 1 is left.
                for (int k = std::max(-j, m - (l - j)); k <= std::min(j, m + (l - j)); ++k) {
                    addProduct(sum, source(j, k), h(l - j, m - k));
                }
            }
            destination(l, m) = sum;
        }
    }
    fillNegativeOrders(destination);
}

void multipoleToLocal(std::span<const Translation> sources, Expansion& local) {
    if (sources.empty()) return;
    translateBatch(sources, local);
    fillNegativeOrders(local);
}

Potential evalLocalExpansion(const Expansion& local, Vec3 d) {
    const Expansion offset = solidHarmonics(d);
    // Coefficients of degree 1 about the point itself are the gradient there. Since conj R(1, 1) =
    // (-x + iy)/2 and order -1 adds its mirror, x and y take minus the real and imaginary parts.
    const Complex<double> across = shiftedLocal(local, offset, 1, 1);
    return {shiftedLocal(local, offset, 0, 0).re, {-across.re, -across.im, shiftedLocal(local, offset, 1, 0).re}};
}

}  // namespace qlmin
