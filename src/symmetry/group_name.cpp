// The printable form of a point group's name.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "symmetry/qlsym.h"

// Rewrites a name in place: "DNH" with order 3 becomes "D3h", and blanks vanish. The result is cut
// to three characters, so the buffer must hold four, with the terminator.
void prettygroup_(char* group, int32_t axisOrder) {
    constexpr std::size_t room = 3;
    std::string pretty;
    for (const char letter : std::string_view(group, strnlen(group, room))) {
        if (letter == 'N') {
            pretty += std::to_string(axisOrder);
        } else if (letter != ' ') {
            pretty += !pretty.empty() && letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
        }
    }
    group[pretty.copy(group, room)] = '\0';
}
