// Vectors and matrices of three dimensions. Angles are in radians.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace qlmin {

struct Vec3 {
    double x = 0, y = 0, z = 0;

    constexpr double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
constexpr Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }
constexpr Vec3& operator*=(Vec3& a, double s) { return a = s * a; }

constexpr double square(double value) { return value * value; }
constexpr double vecDot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 vecCross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 vecDiff(Vec3 a, Vec3 b) { return a - b; }
constexpr double squaredLength(Vec3 v) { return vecDot(v, v); }
inline double vecLength(Vec3 v) { return std::sqrt(squaredLength(v)); }
inline bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline double pointDistance(Vec3 a, Vec3 b) { return vecLength(vecDiff(a, b)); }

inline Vec3 centroidOf(std::span<const int> atoms, std::span<const Vec3> xyz) {
    Vec3 sum;
    for (const int atom : atoms) sum += xyz[atom];
    return sum / static_cast<double>(atoms.size());
}

/// Scales to length 1. A vector shorter than 1e-12 becomes the null vector and gives false.
bool vecNormalize(Vec3& v);
double vecAngle(Vec3 a, Vec3 b);
/// The angle at q.
double bondAngle(Vec3 p, Vec3 q, Vec3 r);
/// In (-π, π], with the IUPAC sign.
double dihedralAngle(Vec3 p, Vec3 q, Vec3 r, Vec3 s);

/// Row-major.
struct Mat3 {
    Vec3 x, y, z;

    constexpr Vec3& operator[](int row) { return row == 0 ? x : row == 1 ? y : z; }
    constexpr const Vec3& operator[](int row) const { return row == 0 ? x : row == 1 ? y : z; }
};

constexpr Mat3 operator+(const Mat3& a, const Mat3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Mat3 operator-(const Mat3& a, const Mat3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Mat3 operator-(const Mat3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Mat3 operator*(double s, const Mat3& a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Mat3& operator+=(Mat3& a, const Mat3& b) { return a = a + b; }
constexpr Mat3& operator-=(Mat3& a, const Mat3& b) { return a = a - b; }
constexpr Vec3 operator*(const Mat3& a, Vec3 v) { return {vecDot(a.x, v), vecDot(a.y, v), vecDot(a.z, v)}; }
/// vᵀA, which is also Aᵀv.
constexpr Vec3 operator*(Vec3 v, const Mat3& a) { return v.x * a.x + v.y * a.y + v.z * a.z; }
constexpr Mat3 operator*(const Mat3& a, const Mat3& b) { return {a.x * b, a.y * b, a.z * b}; }

constexpr Mat3 scaledIdentity(double s) { return {{s, 0, 0}, {0, s, 0}, {0, 0, s}}; }
constexpr double trace(const Mat3& a) { return a.x.x + a.y.y + a.z.z; }
/// a bᵀ.
constexpr Mat3 outer(Vec3 a, Vec3 b) { return {a.x * b, a.y * b, a.z * b}; }
constexpr Mat3 transposed(const Mat3& a) {
    return {{a.x.x, a.y.x, a.z.x}, {a.x.y, a.y.y, a.z.y}, {a.x.z, a.y.z, a.z.z}};
}

/// The part of a symmetric matrix that its positive eigenvalues span: the nearest positive semidefinite matrix, to
/// about 1e-8 of the largest eigenvalue, whatever the scale of the entries.
Mat3 positivePart(const Mat3& a);

/// Σ |r|² 1 - r rᵀ over the points, with r measured from `centre`: the inertia of points that all weigh the same.
inline Mat3 inertiaOf(std::span<const Vec3> points, Vec3 centre) {
    Mat3 inertia;
    for (const Vec3 point : points) {
        const Vec3 r = point - centre;
        inertia += scaledIdentity(squaredLength(r)) - outer(r, r);
    }
    return inertia;
}

// The host and LAPACK hold the same numbers as flat arrays of doubles.
static_assert(sizeof(Vec3) == 3 * sizeof(double) && sizeof(Mat3) == 9 * sizeof(double));

inline std::span<Vec3> asVectors(double* values, std::size_t count) { return {reinterpret_cast<Vec3*>(values), count}; }
inline std::span<const Vec3> asVectors(const double* values, std::size_t count) {
    return {reinterpret_cast<const Vec3*>(values), count};
}
inline std::span<double> asDoubles(std::span<Vec3> vectors) {
    return {reinterpret_cast<double*>(vectors.data()), 3 * vectors.size()};
}
inline std::span<const double> asConstDoubles(std::span<const Vec3> vectors) {
    return {reinterpret_cast<const double*>(vectors.data()), 3 * vectors.size()};
}
inline Vec3& asVector(double* values) { return asVectors(values, 1).front(); }
inline Mat3 asMatrix(const double* m) { return {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}}; }

}  // namespace qlmin
