// The calls into LAPACK and BLAS, which hold matrices by columns, and the handler for their argument errors.
#include "support/lapack.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "support/messages.h"

// Fortran passes the length of every text argument by value, after all the others.
extern "C" {
void dgesv_(const int32_t* n, const int32_t* nRightHandSides, double* a, const int32_t* lda, int32_t* pivots, double* b,
            const int32_t* ldb, int32_t* info);
void dgemm_(const char* transposeA, const char* transposeB, const int32_t* m, const int32_t* n, const int32_t* k,
            const double* alpha, const double* a, const int32_t* lda, const double* b, const int32_t* ldb,
            const double* beta, double* c, const int32_t* ldc, std::size_t lengthA, std::size_t lengthB);
double ddot_(const int32_t* n, const double* x, const int32_t* strideX, const double* y, const int32_t* strideY);
void dcopy_(const int32_t* n, const double* x, const int32_t* strideX, double* y, const int32_t* strideY);
}

namespace qlmin {
namespace {

constexpr int32_t dimension = 3;
constexpr int32_t unitStride = 1;

int32_t valueCount(std::span<const Vec3> vectors) { return dimension * static_cast<int32_t>(vectors.size()); }

}  // namespace

bool solveLinear(const Mat3& matrix, std::span<Vec3> rightHandSides) {
    const Mat3 t = transposed(matrix);
    std::array columns{t.x, t.y, t.z};
    std::array<int32_t, dimension> pivots{};
    const auto count = static_cast<int32_t>(rightHandSides.size());
    int32_t info = 0;
    dgesv_(&dimension, &count, asDoubles(columns).data(), &dimension, pivots.data(), asDoubles(rightHandSides).data(),
           &dimension, &info);
    return info == 0;
}

void multiplyInPlace(std::span<double, 9> matrix, std::span<const double, 9> factor) {
    constexpr double one = 1;
    constexpr double zero = 0;
    std::array<double, 9> product{};
    // Read by columns, each matrix is its own transpose, and (AB)ᵀ = BᵀAᵀ.
    dgemm_("N", "N", &dimension, &dimension, &dimension, &one, factor.data(), &dimension, matrix.data(), &dimension,
           &zero, product.data(), &dimension, 1, 1);
    std::ranges::copy(product, matrix.begin());
}

double blasDot(std::span<const Vec3> a, std::span<const Vec3> b) {
    const int32_t count = valueCount(a);
    return ddot_(&count, asConstDoubles(a).data(), &unitStride, asConstDoubles(b).data(), &unitStride);
}

void blasCopy(std::span<const Vec3> source, std::span<Vec3> destination) {
    const int32_t count = valueCount(source);
    dcopy_(&count, asConstDoubles(source).data(), &unitStride, asDoubles(destination).data(), &unitStride);
}

}  // namespace qlmin

/// Takes the place of LAPACK's own handler, which would end the host's process. The name has six characters, padded
/// with blanks; its length is not read, since callers written in C may leave it out.
extern "C" QLMIN_API void xerbla_(const char* routine, const int32_t* argument) {
    constexpr int nameLength = 6;
    int length = 0;
    while (length < nameLength && routine[length] > ' ' && routine[length] <= '~') ++length;
    qlmin::mmPrintf(" ** On entry to %.*s parameter number %d had an illegal value\n", length, routine, *argument);
}
