// The largest and the typical size of a series of numbers or vectors.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qlmin {

struct Spread {
    double sumOfSquares = 0;
    double largestSquare = 0;
    int64_t count = 0;

    void addSquare(double squaredSize) {
        sumOfSquares += squaredSize;
        largestSquare = std::max(largestSquare, squaredSize);
        ++count;
    }
    void add(double value) { addSquare(value * value); }

    double largest() const { return std::sqrt(largestSquare); }
    /// 0 for an empty series.
    double rms() const { return count == 0 ? 0 : std::sqrt(sumOfSquares / static_cast<double>(count)); }
};

}  // namespace qlmin
