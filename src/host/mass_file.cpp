/*
 * Reads the masses of the elements from the installed text file and gives each atom its own,
 * stopping with a message when the file or a needed mass is missing.
 */
#include "host/mass_file.h"

#include <iterator>

#include "support/elements.h"
#include "support/messages.h"
#include "support/text.h"

namespace qlmin {

State parseMassFile(TextFile& file, MassTable& table) {
    constexpr int lineLength = 256;
    constexpr int elementLine = 0;  // comments and the lines of isotopes begin otherwise
    // Elements without a mass must read as 0, which readMassFile takes as missing.
    table = {};
    while (const char* line = file.getFileLine(lineLength)) {
        int kind = 0;
        int element = 0;
        std::string_view symbol;
        double mass = 0;
        const int nFields = Scanner(line).read(kind, element, symbol, mass);
        if (nFields < 2 || kind != elementLine) continue;
        if (element < 0 || element >= std::ssize(table)) {
            mmPrintf("Bad atomic number %d in mass file\n", element);
            return State::SetupFailed;
        }
        // A line that ends after the symbol is accepted and leaves the mass as it was; of repeated
        // lines, the last mass counts.
        if (nFields == 4) table[element] = mass;
    }
    return State::Success;
}

State readMassFile(std::span<const int32_t> atomicNumbers, std::span<double> masses) {
    std::optional<TextFile> file = openFileByDescriptor("MASS");
    if (!file) {
        mmPrintf("Unable to find mass file\n");
        return State::SetupFailed;
    }
    MassTable table;
    if (const State state = parseMassFile(*file, table); failed(state)) return state;

    // `masses` sets the number of atoms, so `atomicNumbers` must be at least as long. After a
    // failure the earlier atoms already have their masses.
    for (std::size_t atom = 0; atom < masses.size(); ++atom) {
        const int element = atomicNumbers[atom];
        masses[atom] = element < std::ssize(table) ? table[element] : 0;
        if (masses[atom] <= 0 && element != Element::Dummy) {
            mmPrintf("No mass for element %s in mass file\n", elementSymbol(element));
            return State::SetupFailed;
        }
    }
    return State::Success;
}

}  // namespace qlmin
