// The words of the property archive, as programs in C and in Fortran write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qlmin {

using Words = std::vector<std::string_view>;

Words splitWords(std::string_view text);
/// Empty for a blank line.
std::string_view firstWord(std::string_view line);

/// NaN unless the whole word is a finite number. Its exponent may be a Fortran D.
double numberOf(std::string_view word);
/// 0 unless the whole word is an integer.
int integerOf(std::string_view word);
/// Also true of what is printed for a number that is not finite or does not fit its field.
bool looksLikeNumber(std::string_view word);

/// What stands between the first quote of the line and the next one without a backslash before it.
std::string_view quotedText(std::string_view line);
std::string escapeQuotes(std::string_view text);
std::string unescapeQuotes(std::string_view text);

}  // namespace qlmin
