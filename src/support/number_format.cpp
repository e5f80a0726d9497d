// Fixed-width numbers, short labels and the molecular formula.
#include "support/number_format.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "support/elements.h"
#include "support/text.h"
#include "support/vec3.h"

namespace qlmin {
namespace {

/// A magnitude as mantissa · 10^(direction · exponent), with the exponent a multiple of 3.
struct Engineering {
    double mantissa;
    // 1 or -1, the sign of the power of ten.
    int direction;
    // Never negative; the sign is kept in `direction`.
    int exponent;
    bool outOfRange;
};

// Scales by thousands until the mantissa lies in [1, 1000): 12345 becomes 12.345 with exponent 3,
// and 0.00025 becomes 250 with exponent 6 and direction -1. The limit ends the loop for zero and
// infinity, which no scaling brings into that interval; both come out as out of range.
Engineering toEngineering(double magnitude) {
    const bool small = magnitude < 1;
    const int limit = small ? 96 : 300;
    const double factor = small ? 1000 : 0.001;
    double mantissa = small ? magnitude * factor : magnitude;
    int exponent = small ? 3 : 0;
    for (; exponent <= limit && (mantissa >= 1000 || mantissa < 1); exponent += 3) mantissa *= factor;
    return {mantissa, small ? -1 : 1, exponent, exponent > limit};
}

// Shared by all callers of `fmtNum`.
constinit std::array<ShortText, 10> numberBuffers{};
constinit std::size_t lastNumberBuffer = 0;

}  // namespace

// Every branch fills the same width. A one-digit exponent such as "e+3" takes three characters,
// and the branches without one print blanks instead.
ShortText formatEng(int precision, double value) {
    const auto [mantissa, direction, exponent, outOfRange] = toEngineering(std::abs(value));
    // A wider exponent takes its room from the decimals.
    if (exponent > 10) --precision;
    // Three-digit exponents give up a second decimal, after the one taken above.
    if (exponent > 100) --precision;

    ShortText text{};
    const double signedMantissa = value < 0 ? -mantissa : mantissa;
    if (outOfRange && direction > 0) {
        // Too large even for the biggest exponent, so ordinary scientific notation prints the
        // unscaled value. Precision has dropped by two here, hence the 10 in the width.
        formatInto(text, "%#*.*e", precision + 10, precision, value);
    } else if (outOfRange && mantissa < std::pow(10.0, -precision)) {
        formatInto(text, "%6.1f%*s   ", 0.0, precision, "");
    } else if (exponent == 0) {
        formatInto(text, "%#*.*f   ", precision + 5, precision, signedMantissa);
    } else {
        formatInto(text, "%#*.*fe%-+d", precision + 5, precision, signedMantissa, direction * exponent);
    }
    return text;
}

const char* fmtNum(int precision, double value) {
    // A returned pointer keeps its text until the tenth call after it.
    lastNumberBuffer = (lastNumberBuffer + 1) % numberBuffers.size();
    numberBuffers[lastNumberBuffer] = formatEng(precision, value);
    return numberBuffers[lastNumberBuffer].data();
}

// Tries denominators upwards, so a fraction appears in lowest terms: 0.25 fails for 2 and 3 and
// gives 1/4. Whole numbers other than ±1 already match at denominator 2, where 2.0 has numerator 4
// and prints as +2.
ShortText formatFraction(double value) {
    constexpr double tolerance = 1e-10;
    constexpr int largestDenominator = 8;
    ShortText text{};
    if (std::abs(std::abs(value) - 1) < tolerance) {
        formatInto(text, "  %+1.0f", value);
        return text;
    }
    for (int denominator = 2; denominator <= largestDenominator; ++denominator) {
        const double numerator = std::round(denominator * value) + 0.0;  // adding 0 drops the sign of -0
        // The square is compared, so the numerator may be off by just under 1e-5. Written as a
        // negation, the test also skips NaN, which then falls through to the decimal format.
        if (!(square(numerator - denominator * value) < tolerance)) continue;
        if (std::fmod(numerator, denominator) == 0) {
            formatInto(text, " %+3.0f", numerator / denominator);
        } else {
            formatInto(text, "%2.0f/%1d", numerator, denominator);
        }
        return text;
    }
    formatInto(text, "%4.2f", value);
    return text;
}

ShortText abbreviateLabel(std::string_view label, int width) {
    ShortText text{};
    // The last array element stays zero as terminator, and a negative width counts as 0.
    const std::size_t room = std::min<std::size_t>(std::max(width, 0), text.size() - 1);
    label.copy(text.data(), room);
    // Width 5 turns "ABCDEFGH" into "AB~GH". Without the test for room, `back` would wrap around
    // at 0.
    if (label.size() > room && room > 0) {
        const std::size_t front = room / 2;
        const std::size_t back = room - front - 1;
        text[front] = '~';
        label.copy(text.data() + front + 1, back, label.size() - back);
    }
    return text;
}

std::string formatFormula(std::span<const int32_t> atomicNumbers, int room) {
    std::array<int, maxAtomicNumber> counts{};  // the formula stops one short of the last element
    std::vector<int> elements;
    for (const int element : atomicNumbers) {
        // The count is raised for each atom, but only the first of an element adds it to the list.
        if (element > Element::Dummy && element < std::ssize(counts) && counts[element]++ == 0) {
            elements.push_back(element);
        }
    }
    // False sorts before true, so carbon leads and hydrogen follows, even without carbon: water
    // gives "H2 O".
    std::ranges::sort(elements, {}, [](int element) {
        return std::tuple(element != Element::C, element != Element::H, std::string_view(elementSymbol(element)));
    });

    std::string formula;
    for (const int element : elements) {
        if (!formula.empty()) formula += ' ';
        formula += elementSymbol(element);
        if (counts[element] > 1) formula += std::to_string(counts[element]);
    }
    // A room of 1 or less gives an empty string.
    return formula.substr(0, std::max(room - 1, 0));
}

}  // namespace qlmin
