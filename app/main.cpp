// qlmin: a small host that runs the library on the molecules of an MDL file.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/calculation.h"
#include "app/checks.h"
#include "app/mdl_reader.h"
#include "app/mdl_writer.h"
#include "app/options.h"
#include "qlmin.h"

namespace app {
namespace {

// Runs every molecule of the input file in turn, prints the energies and, if asked, writes the
// results as SD records. run parses the command line, installs the output callback and the signal
// handler, and turns exceptions into an exit status; runFile loops over the records and
// runMolecule deals with one. A bad record or a failed molecule only marks the run as failed,
// while trouble with a file ends it. The interrupted flag is shared by the handler, the loop and
// the calculation.
enum ExitStatus { AllSucceeded = 0, SomeFailed = 1, BadCommandLine = 2 };

volatile std::sig_atomic_t interrupted = 0;

/// The first Ctrl-C asks for a stop; a second one ends the program at once.
void catchInterrupt() {
    // The word struct is needed, since a function of the same name hides the type.
    struct sigaction action {};
    action.sa_handler = [](int /*signal*/) {
        interrupted = 1;
        // The flag ends the loops of this program between steps and molecules; this call passes
        // the request to the library.
        MM_set_soft_kill(1);
    };
    // SA_RESETHAND puts the default action back after the first signal, which is why the second
    // one kills. SA_RESTART resumes a read or write that the signal broke into, so the streams do
    // not fail on it.
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
    sigaction(SIGINT, &action, nullptr);
}

std::ostream& complaint() { return std::cerr << "qlmin: "; }

[[noreturn]] void failOnFile(const std::string& path) { throw std::runtime_error(path + ": " + std::strerror(errno)); }

void setField(Structure& structure, const std::string& name, const std::string& value) {
    // Erasing first leaves one field of the name even if the input, say an earlier output, already
    // had it; the new one goes last.
    std::erase_if(structure.fields, [&](const auto& field) { return field.first == name; });
    structure.fields.emplace_back(name, value);
}

std::ofstream openOutput(const Options& options) {
    // A stream that was never opened stands for no output; runMolecule tests is_open.
    if (options.outputPath.empty()) return {};
    std::error_code noSuchFile;
    // Must come before the output is opened, as opening empties the file. It compares the files
    // themselves, so another spelling of the path or a link is caught too. An error, as when there
    // is no output file yet, counts as different.
    if (std::filesystem::equivalent(options.inputPath, options.outputPath, noSuchFile)) {
        throw std::invalid_argument("the output would overwrite the input");
    }
    std::ofstream output(options.outputPath);
    if (!output) failOnFile(options.outputPath);
    return output;
}

/// What the library would take without a word, though the result would mean little.
void warnOfGaps(const Structure& structure, const std::string& about) {
    if (const int nShort = atomsShortOfBonds(structure); nShort > 0) {
        complaint() << about << nShort
                    << (nShort == 1 ? " atom has fewer bonds than its valence"
                                    : " atoms have fewer bonds than their valence")
                    << ", and QLMin adds no hydrogens\n";
    }
    // Some programs mark 3D coordinates as 2D; a drawing has no depth.
    const bool drawn = structure.drawnFlat &&
                       std::ranges::all_of(structure.atoms, [](const Atom& atom) { return atom.position[2] == 0; });
    if (drawn) complaint() << about << "its coordinates are 2D, and a flat start stays flat\n";
}

bool runMolecule(Structure structure, long number, const Options& options, std::ofstream& output) {
    const std::string title = structure.name.empty() ? "molecule " + std::to_string(number) : structure.name;
    const std::string about = options.inputPath + ": " + title + ": ";
    warnOfGaps(structure, about);
    const Outcome outcome = calculate(structure, options, interrupted);
    if (!outcome.succeeded) complaint() << about << outcome.description << '\n';
    // Tested apart from success: a stopped or unconverged molecule still has its energy printed
    // and its geometry written.
    if (!outcome.energy) return false;

    const std::string energy = std::to_string(*outcome.energy);
    std::cout << title << ": " << energy << " kcal/mol" << std::endl;
    if (output.is_open()) {
        setField(structure, "QLMIN_ENERGY", energy);
        setField(structure, "QLMIN_STATE", outcome.description);
        writeMdl(output, structure);
        // Flushing each record keeps the finished molecules if the program is killed later, and
        // shows a full disk at once.
        if (!output.flush()) failOnFile(options.outputPath);
    }
    return outcome.succeeded;
}

bool runFile(const Options& options) {
    std::ifstream input(options.inputPath);
    if (!input) failOnFile(options.inputPath);
    // Opened after the input, so that a mistyped input name does not empty an existing output.
    std::ofstream output = openOutput(options);
    MdlReader reader(input);
    bool allSucceeded = true;
    long number = 1;
    for (; interrupted == 0; ++number) {
        try {
            std::optional<Structure> structure = reader.next();
            // Leaving by break skips the increment, so number is still 1 below only if no record
            // was met. A bad record does take a number: after a bad second one, the next is
            // molecule 3.
            if (!structure) break;
            if (!runMolecule(std::move(*structure), number, options, output)) allSucceeded = false;
        } catch (const MdlError& error) {
            complaint() << options.inputPath << ':' << error.line() << ": " << error.what() << '\n';
            allSucceeded = false;
        }
    }
    if (input.bad()) failOnFile(options.inputPath);
    if (number == 1 && interrupted == 0) throw std::runtime_error(options.inputPath + ": no molecules");
    return allSucceeded && interrupted == 0;
}

ExitStatus run(std::span<char* const> arguments) {
    try {
        const Options options = parseOptions(arguments);
        if (options.wantsHelp) {
            std::cout << helpText;
            return AllSucceeded;
        }
        MMSetOutputCB([](const char* text) { std::cout << text << std::flush; });
        catchInterrupt();
        // Anything thrown as invalid_argument gives status 2, including an output that is the
        // input; its handler must stand before that of std::exception, its base.
        return runFile(options) ? AllSucceeded : SomeFailed;
    } catch (const std::invalid_argument& error) {
        complaint() << error.what() << "\nTry 'qlmin --help'.\n";
        return BadCommandLine;
    } catch (const std::exception& error) {
        complaint() << error.what() << '\n';
        return SomeFailed;
    }
}

}  // namespace
}  // namespace app

// argc may be 0, and a subspan from 1 of an empty span would be undefined.
int main(int argc, char** argv) { return app::run(std::span(argv, argc).subspan(argc > 0 ? 1 : 0)); }
