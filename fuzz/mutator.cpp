// Every input is text made of lines and numbers, so most mutations work on those and leave the rest well formed.
#include <algorithm>
#include <array>
#include <random>

#include "fuzz/harness.h"
#include "support/text.h"

// Rewrites a fuzz input line by line for libFuzzer. The entry point seeds a Mutator, hands about
// one call in six to libFuzzer's own byte mutation, and otherwise splits the input into lines,
// applies one to three edits and writes the joined text back into the same buffer. An edit inserts
// a filled-in phrase, erases or repeats a line, or replaces one number. The choices draw on one
// generator, so adding or reordering draws changes what a seed produces.
extern "C" std::size_t LLVMFuzzerMutate(uint8_t* data, std::size_t size, std::size_t maxSize);

namespace qlmin::fuzz {
namespace {

constexpr std::array awkwardNumbers{"0",      "-1",      "180",   "-180",  "90",         "299",         "300",
                                    "301",    "1000",    "65536", "1e-4",  "1e-9",       "1e-160",      "1e-320",
                                    "1e6",    "1e10",    "-1e10", "1e19",  "1e80",       "1e154",       "1e300",
                                    "-1e300", "1.7e308", "-0.5",  "-1e-9", "2147483647", "-2147483648", "99999999999"};
// Repeats act as weights: 7 holds three of the 18 places, so it is drawn three times as often as
// 9.
constexpr std::array commonElements{0, 1, 5, 6, 6, 7, 7, 7, 8, 8, 9, 14, 15, 15, 16, 16, 17, 26};

class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    // The limit is a divisor and must be above 0.
    std::size_t below(std::size_t limit) { return random_() % limit; }

    void mutate(std::vector<std::string>& lines) {
        const auto anywhere = [&] { return lines.begin() + static_cast<std::ptrdiff_t>(below(lines.size() + 1)); };
        if (lines.empty() || oneIn(3)) {
            lines.insert(anywhere(), phrase());
        } else if (oneIn(6)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(below(lines.size())));
        } else if (oneIn(6)) {
            // This has to be a copy, because the counted insert must not receive a reference into
            // the vector it grows.
            const std::string line = anyOf(lines);
            lines.insert(anywhere(), oneIn(20) ? below(400) : 1, line);
        } else {
            changeNumber(lines[below(lines.size())]);
        }
    }

private:
    bool oneIn(std::size_t chances) { return below(chances) == 0; }

    template <class Range>
    const typename Range::value_type& anyOf(const Range& range) {
        return range[below(range.size())];
    }

    std::string smallInteger() { return std::to_string(below(oneIn(2) ? 7 : 40)); }
    std::string element() { return std::to_string(oneIn(4) ? below(111) : anyOf(commonElements)); }

    std::string number() {
        if (oneIn(3)) return anyOf(awkwardNumbers);
        if (oneIn(2)) return smallInteger();
        const double largest = oneIn(3) ? 200 : 3;
        return formatText("%.3f", std::uniform_real_distribution(oneIn(3) ? -largest : 0, largest)(random_));
    }

    std::string phrase() {
        static const std::vector<std::string> phrases = linesOf(phrasebook());
        std::string line = anyOf(phrases);
        for (const auto& [gap, filler] : {std::pair{"<i>", &Mutator::smallInteger}, std::pair{"<z>", &Mutator::element},
                                          std::pair{"<x>", &Mutator::number}}) {
            // Restarting from the front still ends, since no filler contains a gap.
            for (std::size_t at = 0; (at = line.find(gap)) != std::string::npos;) {
                line.replace(at, std::string_view(gap).size(), (this->*filler)());
            }
        }
        return line;
    }

    /// Keeps the columns where the new number fits them.
    void changeNumber(std::string& line) {
        constexpr const char* digits = "-.0123456789";
        const std::size_t inside = line.find_first_of(digits, below(line.size() + 1));
        if (inside == std::string::npos) return;
        // If the number opens the line, the search gives npos, and adding 1 wraps it to 0.
        const std::size_t start = line.find_last_not_of(digits, inside) + 1;
        // Only the rightward scan accepts an e: from the 1 of 1e-4 all four characters go, from
        // the 4 just -4.
        const std::size_t width = std::min(line.find_first_not_of("-.0123456789e", inside), line.size()) - start;
        const bool inColumn = start > 0 && line[start - 1] == ' ';
        const bool whole = line.find('.', start) >= start + width;
        const std::string value = whole && oneIn(2) ? smallInteger() : number();
        // Right-aligned padding turns 1.540 into four spaces and a 7, but a longer value shifts
        // the rest of the line.
        line.replace(start, width, formatText("%*s", inColumn ? static_cast<int>(width) : 0, value.c_str()));
    }

    std::mt19937 random_;
};

}  // namespace
}  // namespace qlmin::fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    qlmin::fuzz::Mutator mutator(seed);
    if (mutator.below(6) == 0) return LLVMFuzzerMutate(data, size, maxSize);

    std::vector<std::string> lines = qlmin::fuzz::linesOf({data, data + size});
    for (std::size_t count = 1 + mutator.below(3); count > 0; --count) mutator.mutate(lines);
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    // Text beyond maxSize is cut, possibly in mid-line.
    return std::copy_n(text.begin(), std::min(text.size(), maxSize), data) - data;
}
