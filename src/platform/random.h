// A private source of random numbers, so that the host's `rand` is left alone.
#pragma once

#include <cstdint>

namespace qlmin {

/// A linear congruential generator of 15-bit numbers, with the constants of the C standard's example.
class Random15 {
public:
    static constexpr int largest = 32767;

    explicit Random15(uint32_t seed) : state_(seed) {}

    int next() {
        state_ = state_ * 1103515245U + 12345U;
        return static_cast<int>((state_ >> 16U) % (largest + 1U));
    }

private:
    uint32_t state_;
};

}  // namespace qlmin
