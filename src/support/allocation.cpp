// The total of bytes ever requested, which the host can add to and print.
#include "support/allocation.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "support/text.h"

namespace qlmin {
namespace {

/// The total stops here, where its text still fits the host's buffer.
constexpr int64_t largestTotal = int64_t{1} << 59;
constexpr std::size_t totalTextSize = 16;

constinit int64_t allocTotal = 0;

void addToTotal(int64_t bytes) { allocTotal = std::clamp<int64_t>(allocTotal + bytes, 0, largestTotal); }

int formatTotal(std::span<char> buffer) {
    constexpr int step = 1024;
    constexpr std::array units{"Kb", "Mb", "Gb"};
    if (allocTotal < step) return formatInto(buffer, "%3d bytes", static_cast<int>(allocTotal));
    double amount = static_cast<double>(allocTotal) / step;
    std::size_t unit = 0;
    for (; amount >= step && unit + 1 < units.size(); ++unit) amount /= step;
    return formatInto(buffer, "%6.2f %-2s", amount, units[unit]);
}

}  // namespace

void* mallocR(std::size_t bytes) {
    addToTotal(static_cast<int64_t>(std::min<std::size_t>(bytes, largestTotal)));
    return std::malloc(std::max<std::size_t>(bytes, 1));  // so that null always means failure
}

}  // namespace qlmin

int32_t addAllocR(int32_t bytes) {
    qlmin::addToTotal(bytes);
    return bytes;
}

int32_t fprintMallocRSize(char* buffer) { return qlmin::formatTotal({buffer, qlmin::totalTextSize}); }
