/*
 * Turns one row of text into a TypeRule. The line is cut into tokens whose lengths are checked
 * first; the first four give the name, type, element and number of connections, and the rest
 * become plain numbers that fillNeighbourLists puts into the pattern. The result is empty as soon
 * as one of these steps fails.
 */
#include "forcefield/charmm/charmm_rule_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "forcefield/pattern_row.h"
#include "support/elements.h"
#include "support/messages.h"
#include "support/text.h"

namespace qlmin {
namespace {

// Tokens beyond this number are dropped without a message.
constexpr std::size_t maxTokens = 21;
// The name is copied into a fixed array with no other check, so this limit must fit TypeName and
// leave a zero at its end, which the dictionary relies on when it compares names.
constexpr std::size_t maxTokenLength = 7;

std::vector<std::string_view> splitTokens(std::string_view line) {
    constexpr std::string_view separators = " \t,\n";
    // Text from '#' on is a comment; without one, the whole line is kept.
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> tokens;
    std::size_t start = line.find_first_not_of(separators);
    while (start != std::string_view::npos && tokens.size() < maxTokens) {
        // For the last token this may be npos; substr then takes the rest of the line, and the
        // next search finds nothing and ends the loop.
        const std::size_t end = line.find_first_of(separators, start);
        tokens.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(separators, end);
    }
    return tokens;
}

/// A number, or the atomic number of a symbol; 0 for anything else.
int charmmTypeNumber(std::string_view token) {
    int number = 0;
    return Scanner(token).next(number) ? number : elementFromSymbol(token);
}

bool parseType(std::string_view token, const char* line, const CharmmDict& dictionary, TypeRule& rule) {
    // A leading minus marks low priority and is not part of the number: "-12" gives type 12 with
    // priority -1.
    if (token.starts_with('-')) {
        rule.priority = -1;
        token.remove_prefix(1);
    }
    if (!Scanner(token).next(rule.type)) {
        if (!dictionary.findCharmmName(token) && elementFromSymbol(token) != Element::Dummy) {
            mmPrintf("Expected type name '%.*s' in template\n>>  %s\n", static_cast<int>(token.size()), token.data(),
                     line);
        }
        return false;
    }
    if (rule.type >= charmmTypeLimit) {
        mmPrintf("Type number '%d' is too large. Max is %d\n>>%s\n", rule.type, charmmTypeLimit, line);
        return false;
    }
    return true;
}

}  // namespace

std::optional<TypeRule> parseTypeRuleLine(const char* line, const CharmmDict& dictionary) {
    const std::vector<std::string_view> tokens = splitTokens(line);
    for (const std::string_view token : tokens) {
        if (token.size() <= maxTokenLength) continue;
        mmPrintf("Bad token '%.*s' in parameter file\n>> %s\n", static_cast<int>(token.size()), token.data(), line);
        return std::nullopt;
    }
    if (tokens.empty()) {
        mmPrintf("Unexpected Blank line in in template\n>> %s\n", line);
        return std::nullopt;
    }

    TypeRule rule;
    BondPattern& pattern = rule.pattern;
    std::ranges::copy(tokens[0], rule.name.begin());
    if (tokens.size() > 1 && !parseType(tokens[1], line, dictionary, rule)) return std::nullopt;
    // The size is tested first because the other two tests index the tokens; a row with only a
    // name is refused here too.
    if (tokens.size() < 4 || !Scanner(tokens[2]).next(pattern.element) || !Scanner(tokens[3]).next(pattern.nConn)) {
        mmPrintf("cannot parse template in template\n>> %s\n", line);
        return std::nullopt;
    }
    std::vector<int> numbers;
    // Counts and neighbours are still mixed here, so a count "2" followed by "C" and "8" becomes
    // 2, 6, 8.
    std::transform(tokens.begin() + 4, tokens.end(), std::back_inserter(numbers), charmmTypeNumber);
    if (failed(fillNeighbourLists(pattern, numbers, line))) return std::nullopt;
    return rule;
}

}  // namespace qlmin
