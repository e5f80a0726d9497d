/*
 * Reads the parameter file block by block, each found by a keyword at the start of a line, and can
 * print the rows again. Searching only moves forward from the current position, so the stretch,
 * van der Waals, bend and out-of-plane blocks must come in that order. The torsion reader rewinds
 * first, so its block may stand anywhere. Most blocks run to an end keyword, but the van der Waals
 * block has a fixed number of rows.
 */
#include "forcefield/sybyl/sybyl_file.h"

#include <string_view>

#include "forcefield/set_up_steps.h"
#include "support/messages.h"
#include "support/text.h"

namespace qlmin {
namespace {

bool parse(Scanner line, SybylStretchRow& row) {
    return line.read(row.typeI, row.typeJ, row.bondType, row.stretch.r0, row.stretch.k) == 5;
}

// The force constant comes before the angle here, whereas a stretch row gives the length before
// the constant.
bool parse(Scanner line, SybylBendRow& row) {
    return line.read(row.typeI, row.centre, row.typeK, row.bend.k, row.bend.theta0) == 5;
}

bool parse(Scanner line, SybylOopRow& row) { return line.read(row.centre, row.k) == 2; }

bool parse(Scanner line, SybylTorsionRow& row) {
    return line.read(row.typeI, row.typeJ, row.typeK, row.typeL, row.bondType, row.V, row.n) == 7;
}

/// Moves past the next line that begins with `keyword`.
bool findBlock(TextFile& file, std::string_view keyword) {
    while (const char* line = file.getFileLine(parameterLineLength)) {
        if (std::string_view(line).starts_with(keyword)) return true;
    }
    return false;
}

// Fails both on a malformed row and on a file that ends before endKeyword. Lines that begin with #
// are skipped without adding a row. A malformed row has already been appended when it is refused,
// so after a failure the list may end in a partly filled row.
template <class Row>
State readRows(TextFile& file, std::string_view endKeyword, CountedVector<Row>& rows) {
    while (const char* text = file.getFileLine(parameterLineLength)) {
        const std::string_view line = text;
        if (line.starts_with(endKeyword)) return State::Success;
        if (!line.starts_with('#') && !parse(Scanner(line), rows.emplace_back())) break;
    }
    return State::SetupFailed;
}

// Expects exactly one row for each type, numbered 1 to nSybylTypes in order, with no comment lines
// between. Entry 0 of vdwOfType is left as it was. A wrong number or a short row fails without a
// message of its own.
State readVdwRows(TextFile& file, SybylParameters& parameters) {
    for (int type = 1; type <= nSybylTypes; ++type) {
        const char* line = file.getFileLine(parameterLineLength);
        if (line == nullptr) return explained(State::SetupFailed, "Insufficient VdW information is present\n");
        VdwAtom& row = parameters.vdwOfType[type];
        int number = 0;
        if (Scanner(line).read(number, row.radius, row.eps) != 3 || number != type) return State::SetupFailed;
    }
    return State::Success;
}

}  // namespace

State readStretchAndVdwBlocks(TextFile& file, SybylParameters& parameters) {
    if (!findBlock(file, "STRETCH")) return explained(State::SetupFailed, "No bond-stretch information was found\n");
    if (const State state = readRows(file, "ENDSTRETCH", parameters.stretches); failed(state)) return state;
    if (!findBlock(file, "VDW")) return explained(State::SetupFailed, "No VdW information is present\n");
    return readVdwRows(file, parameters);
}

State readBendAndOopBlocks(TextFile& file, SybylParameters& parameters) {
    if (!findBlock(file, "BEND")) return explained(State::SetupFailed, "No angle-bending information was found\n");
    if (const State state = readRows(file, "ENDBEND", parameters.bends); failed(state)) return state;
    // The out-of-plane block is optional, but once begun it must have its end line. When it is
    // absent, the search has run to the end of the file.
    return findBlock(file, "OOPLANE") ? readRows(file, "END-OOPLANE", parameters.outOfPlane) : State::Success;
}

State readTorsionBlock(TextFile& file, SybylParameters& parameters) {
    // Without the rewind, a file that has no out-of-plane block would have nothing left to search.
    file.seek(0);
    if (!findBlock(file, "TORSION")) return explained(State::SetupFailed, "No torsional information was found\n");
    return readRows(file, "ENDTORSION", parameters.torsions);
}

void listStretchRows(const SybylParameters& parameters) {
    mmPrintf("Sybyl Stretch Parameters:\n");
    for (const SybylStretchRow& row : parameters.stretches) {
        mmPrintf("%4d %4d %4d %10.4f %10.4f\n", row.typeI, row.typeJ, row.bondType, row.stretch.r0, row.stretch.k);
    }
}

void listBendAndOopRows(const SybylParameters& parameters) {
    mmPrintf("\nSybyl Bend Parameters:\n");
    for (const SybylBendRow& row : parameters.bends) {
        mmPrintf("%4d %4d %4d %10.4f %10.4f\n", row.typeI, row.centre, row.typeK, row.bend.k, row.bend.theta0);
    }
    if (!parameters.outOfPlane.empty()) mmPrintf("\nSybyl Out-of-Plane Bending Parameters:\n");
    for (const SybylOopRow& row : parameters.outOfPlane) mmPrintf("%4d %10.4f\n", row.centre, row.k);
}

void listTorsionRows(const SybylParameters& parameters) {
    mmPrintf("\nSybyl Torsion Parameters:\n");
    for (const SybylTorsionRow& row : parameters.torsions) {
        mmPrintf("%4d %4d %4d %4d %4d %10.4f %4d\n", row.typeI, row.typeJ, row.typeK, row.typeL, row.bondType, row.V,
                 row.n);
    }
}

}  // namespace qlmin
