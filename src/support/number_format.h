// The number and label formats of the reports.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qlmin {

using ShortText = std::array<char, 32>;

/// Engineering notation, `precision` + 8 characters wide.
ShortText formatEng(int precision, double value);
/// `formatEng` into one of ten rotating buffers, so that one printf can take several.
const char* fmtNum(int precision, double value);
/// A formal charge as a signed integer, a fraction up to eighths, or two decimals.
ShortText formatFraction(double value);
/// At most `width` (up to 31) characters: a longer label keeps both ends, with "~" between.
ShortText abbreviateLabel(std::string_view label, int width);
/// Carbon, hydrogen, then the other elements by symbol; cut to `room` - 1 characters.
std::string formatFormula(std::span<const int32_t> atomicNumbers, int room);

}  // namespace qlmin
