// Reading and writing text in a way that the host's locale cannot change.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qlmin {

/// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string formatText(const char* format, ...);
/// printf into a buffer, cut to fit with its terminator. Returns the length written.
[[gnu::format(printf, 2, 3)]] int formatInto(std::span<char> buffer, const char* format, ...);

constexpr bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string upperCase(std::string_view text);
/// ASCII comparisons without regard to case; 0 when equal.
int strCaseCmp(std::string_view a, std::string_view b);
int strNCaseCmp(std::string_view a, std::string_view b, std::size_t count);
inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return strNCaseCmp(text, prefix, prefix.size()) == 0;
}

/// Takes fields off a line the way scanf does: white space is skipped, and a number ends where it stops making sense.
/// Unlike scanf it refuses an integer that overflows and a real that is not finite.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    /// Reads the fields in order until one fails, and returns how many were read. The others keep their values.
    template <class... Fields>
    int read(Fields&... fields) {
        int count = 0;
        (void)((next(fields) && ++count > 0) && ...);
        return count;
    }

    bool next(int& value);
    bool next(double& value);
    bool next(std::string_view& word);
    /// An integer in C notation: 0x opens a hexadecimal one, 0 an octal one.
    bool nextCInteger(int& value);
    std::string_view rest() const { return rest_; }

private:
    void skipWhiteSpace();
    bool nextInteger(int& value, bool cNotation);

    std::string_view rest_;
};

}  // namespace qlmin
