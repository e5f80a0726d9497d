// Options may stand anywhere; of the other words, the first is the file and the rest are keywords.
#include "app/options.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace app {
namespace {

// Turns the words of the command line into Options in one pass and throws invalid_argument for
// those it cannot use. Keywords are collected in one string, each followed by a blank; this
// default steps in only if none were given, and needs its own closing blank because the standing
// keyword is appended to either.
constexpr const char* defaultKeywords = "MMFF94 OPT PRINTLEV=1 ";
constexpr const char* standingKeyword = "MMFF_CN_TORSION_FIX";

int parseSteps(std::string_view text) {
    int steps = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), steps);
    // The whole text must be a number, so 10x, an empty word and a value too large for int are
    // refused; 0 is allowed.
    if (error != std::errc() || end != text.data() + text.size() || steps < 0) {
        throw std::invalid_argument("bad number of steps '" + std::string(text) + "'");
    }
    return steps;
}

}  // namespace

// Printed exactly as it stands, line breaks included. It spells out the default and standing
// keywords, so a change to those has to be made here as well.
const char* const helpText = R"(Usage: qlmin [-o OUT.sdf] [--steps N] FILE.sdf [KEYWORD ...] [*PATH*JOB]

Runs QLMin on every molecule of an MDL file (V2000 or V3000, with hydrogens and
3D coordinates) and prints its energy.

  -o OUT.sdf   write the results, in the frame of the input, with the data items
               QLMIN_ENERGY (kcal/mol) and QLMIN_STATE
  --steps N    steps to take under the keyword DO_DYNAMICS (default 100)
  KEYWORD      passed to the library in place of the default, MMFF94 OPT
               PRINTLEV=1 (nothing is optimised without OPT);
               MMFF_CN_TORSION_FIX is always added
  *PATH*JOB    the base path of the job's files: CHARMM reads JOBCHARMM.cvp,
               and the property archive is written to JOB.cvproparc. Quote it,
               and give it last
  --help       print this text

Ctrl-C ends the run after its current iteration and keeps the geometry reached.
The exit status is 0 when every molecule succeeded; 1 when one did not (a
keyword that the library rejects, a file that cannot be read) or the run was
stopped; and 2 for a bad command line (an unknown option, or no file named).
)";

Options parseOptions(std::span<char* const> arguments) {
    Options options;
    for (auto next = arguments.begin(); next != arguments.end();) {
        // next already points past the word in all the branches below; takeValue and the test for
        // the last word depend on that.
        const std::string word = *next++;
        const auto takeValue = [&] {
            if (next == arguments.end()) throw std::invalid_argument(word + " needs a value");
            return *next++;
        };
        // Returns fresh options at once, so help needs no input file and later words are not
        // looked at; a bad word before it still throws.
        if (word == "--help") return {.wantsHelp = true};
        if (word == "-o") {
            options.outputPath = takeValue();
        } else if (word == "--steps") {
            options.dynamicsSteps = parseSteps(takeValue());
        } else if (word.starts_with("*PATH*")) {
            // The library reads the path from the command line itself, as far as its end.
            if (next != arguments.end()) throw std::invalid_argument("*PATH*JOB must come last");
            options.writesArchive = true;
        } else if (word.starts_with('-')) {
            throw std::invalid_argument("unknown option " + word);
        } else if (options.inputPath.empty()) {
            // The first plain word is the file whatever it looks like, so keywords can only follow
            // it.
            options.inputPath = word;
        } else {
            options.keywords += word + ' ';
        }
    }
    if (options.inputPath.empty()) throw std::invalid_argument("no input file");
    // After "a.sdf MMFF94 OPT" the string is "MMFF94 OPT " and stays; the default is not mixed in,
    // and the standing keyword then makes it "MMFF94 OPT MMFF_CN_TORSION_FIX".
    if (options.keywords.empty()) options.keywords = defaultKeywords;
    options.keywords += standingKeyword;
    return options;
}

}  // namespace app
