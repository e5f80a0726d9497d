// Splits the lines of the archive, and reads their numbers and quoted texts.
#include "host/archive/archive_words.h"

#include <algorithm>
#include <limits>

#include "support/text.h"

namespace qlmin {
namespace {

// The word counts as a number only if the scanner reads one and leaves nothing over: "12" gives
// 12, while "12abc" gives `otherwise`.
template <class Number>
Number wholeWordOr(std::string_view word, Number otherwise) {
    Scanner scanner(word);
    Number number{};
    return scanner.next(number) && scanner.rest().empty() ? number : otherwise;
}

// Each match is cut off the front of the text together with what stands before it, so inserted
// text is not searched again. escapeQuotes depends on that, as its replacement contains the quote
// it looks for. `from` must not be empty, or the search would match at 0 without end.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

}  // namespace

Words splitWords(std::string_view text) {
    Words words;
    Scanner scanner(text);
    for (std::string_view word; scanner.next(word);) words.push_back(word);
    return words;
}

std::string_view firstWord(std::string_view line) {
    std::string_view word;
    Scanner(line).next(word);
    return word;
}

double numberOf(std::string_view word) {
    std::string digits = upperCase(word);
    // Turns 1.5d+03 into 1.5E+03, the spelling that the scanner is given for both languages.
    std::ranges::replace(digits, 'D', 'E');
    return wholeWordOr(digits, std::numeric_limits<double>::quiet_NaN());
}

int integerOf(std::string_view word) { return wholeWordOr(word, 0); }

bool looksLikeNumber(std::string_view word) {
    return word.find_first_of("0123456789+-.*") == 0 || strCaseCmp(word, "nan") == 0 ||
           startsWithNoCase(word, "nan(") || strCaseCmp(word, "inf") == 0 || strCaseCmp(word, "infinity") == 0;
}

std::string_view quotedText(std::string_view line) {
    // Without a quote, find gives npos, and npos + 1 wraps round to 0, so the whole line is kept.
    line.remove_prefix(line.find('"') + 1);
    for (std::size_t at = 0; at < line.size(); ++at) {
        // A quote in the first place closes an empty text; testing for it first also keeps the
        // look at the previous character inside the line.
        if (line[at] == '"' && (at == 0 || line[at - 1] != '\\')) return line.substr(0, at);
    }
    // Backslashes are not escaped themselves, so a text that ends in one hides its closing quote.
    return line.substr(0, std::min(line.rfind('"'), line.find('\n')));
}

std::string escapeQuotes(std::string_view text) { return replaced(text, "\"", "\\\""); }

std::string unescapeQuotes(std::string_view text) { return replaced(text, "\\\"", "\""); }

}  // namespace qlmin
