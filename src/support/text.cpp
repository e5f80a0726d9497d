// Text routines that look at ASCII alone.
#include "support/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <utility>

#include "platform/c_locale.h"

namespace qlmin {
namespace {

// Formats, compares and scans text by ASCII rules. Both printf forms pass their arguments to
// formatInCLocale, and the comparisons fold case on both sides through the function below. A
// Scanner keeps the unread text in rest_; its number readers skip white space, parse a copy and
// cut rest_ only once the value is accepted, so a failed read uses up nothing but white space.
int lowerCaseCode(char c) { return static_cast<unsigned char>(lowerCase(c)); }

/// Takes a sign off the front of the text and says whether it was a minus.
bool takeSign(std::string_view& text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    return negative;
}

/// Takes "0x" off the front of the text if a digit follows, and returns the base that the number is written in.
int takeBase(std::string_view& text) {
    constexpr std::string_view hexadecimalDigits = "0123456789abcdefABCDEF";
    // Without a digit after the x, the 0 is a number by itself: "0x1F" leaves "1F" in base 16, but
    // "0xg" goes on to base 8, reads as 0 and leaves "xg".
    if (text.size() > 2 && startsWithNoCase(text, "0x") && hexadecimalDigits.find(text[2]) != std::string_view::npos) {
        text.remove_prefix(2);
        return 16;
    }
    return text.starts_with('0') ? 8 : 10;
}

}  // namespace

std::string formatText(const char* format, ...) {
    std::array<char, 256> buffer;
    va_list arguments;
    va_start(arguments, format);
    const auto length = static_cast<std::size_t>(std::max(formatInCLocale(buffer, format, arguments), 0));
    va_end(arguments);
    // The terminator needs a place as well, so 255 characters fit here and 256 take the second
    // pass.
    if (length < buffer.size()) return {buffer.data(), length};

    std::string text(length, '\0');
    // The first pass has used up the argument list, so it must be started afresh.
    va_start(arguments, format);
    formatInCLocale({text.data(), length + 1}, format, arguments);
    va_end(arguments);
    return text;
}

int formatInto(std::span<char> buffer, const char* format, ...) {
    if (buffer.empty()) return 0;
    va_list arguments;
    va_start(arguments, format);
    const int length = formatInCLocale(buffer, format, arguments);
    va_end(arguments);
    return std::clamp(length, 0, static_cast<int>(buffer.size()) - 1);
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upperCase(c);
    return upper;
}

int strCaseCmp(std::string_view a, std::string_view b) {
    const auto [inA, inB] = std::ranges::mismatch(a, b, {}, lowerCaseCode, lowerCaseCode);
    // The end of a text counts as -1, below every character code, so a prefix sorts first: "ab"
    // against "abc" gives -1 - 99 = -100, and two ends give 0.
    return (inA == a.end() ? -1 : lowerCaseCode(*inA)) - (inB == b.end() ? -1 : lowerCaseCode(*inB));
}

int strNCaseCmp(std::string_view a, std::string_view b, std::size_t count) {
    return strCaseCmp(a.substr(0, count), b.substr(0, count));
}

void Scanner::skipWhiteSpace() {
    while (!rest_.empty() && isWhiteSpace(rest_.front())) rest_.remove_prefix(1);
}

bool Scanner::nextInteger(int& value, bool cNotation) {
    skipWhiteSpace();
    std::string_view digits = rest_;
    const bool negative = takeSign(digits);
    const int base = cNotation ? takeBase(digits) : 10;
    // Being unsigned, this makes from_chars refuse a second minus. The sign is applied in 64 bits,
    // so that -2147483648 fits while 2147483648 is refused.
    uint32_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    const int64_t number = negative ? -int64_t{magnitude} : int64_t{magnitude};
    if (error != std::errc() || !std::in_range<int>(number)) return false;
    value = static_cast<int>(number);
    // Measured from rest_, not from digits, so that the sign and the 0x are taken off too.
    rest_.remove_prefix(end - rest_.data());
    return true;
}

bool Scanner::next(int& value) { return nextInteger(value, false); }

bool Scanner::nextCInteger(int& value) { return nextInteger(value, true); }

bool Scanner::next(double& value) {
    skipWhiteSpace();
    std::string_view digits = rest_;
    const bool negative = takeSign(digits);
    // For a real, from_chars would itself accept a minus, and "--5" would pass as 5.
    if (digits.starts_with('-')) return false;
    double magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // A number that is out of range with a negative exponent is too small to hold, and so zero.
    const bool underflow = error == std::errc::result_out_of_range && std::find(digits.data(), end, '-') != end;
    // from_chars also reads "inf" and "nan" without an error, hence the test for a finite value.
    if ((error != std::errc() && !underflow) || !std::isfinite(magnitude)) return false;
    value = negative ? -magnitude : magnitude;
    rest_.remove_prefix(end - rest_.data());
    return true;
}

bool Scanner::next(std::string_view& word) {
    skipWhiteSpace();
    if (rest_.empty()) return false;
    word = rest_.substr(0, std::ranges::find_if(rest_, isWhiteSpace) - rest_.begin());
    rest_.remove_prefix(word.size());
    return true;
}

}  // namespace qlmin
