// The two forms of the connection table, and the data items after it.
#include "app/mdl_writer.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "app/mdl_codes.h"

namespace app {
namespace {

using std::setw;

// Writes a structure as one SD record: a header, the connection table, the data items and the
// closing $$$$. writeMdl picks the form of the table by this test and sets fixed notation, on
// which both writers rely, as they set only the precision. Counts have three columns, hence 999;
// coordinates have ten with four decimals, which -9998.9999 just fills. Both writers turn indices
// from 0 into numbers from 1.
bool fitsV2000(const Structure& structure) {
    const auto fitsColumns = [](const Atom& atom) {
        return std::ranges::all_of(atom.position, [](double x) { return std::abs(x) < 9999; });
    };
    return structure.atoms.size() <= 999 && structure.bonds.size() <= 999 &&
           std::ranges::all_of(structure.atoms, fitsColumns);
}

/// Other programs know a dummy atom as "*".
std::string mdlSymbol(const Atom& atom) { return atom.atomicNumber == 0 ? "*" : symbolOf(atom.atomicNumber); }

void writeV2000(std::ostream& out, const Structure& structure) {
    out << setw(3) << structure.atoms.size() << setw(3) << structure.bonds.size()
        << "  0  0  0  0  0  0  0  0999 V2000\n";
    out << std::setprecision(4);
    for (const Atom& atom : structure.atoms) {
        for (const double x : atom.position) out << setw(10) << x;
        // The symbol is set to the left and the alignment put back for the numbers that follow.
        // The charge code among the zeros stays 0 even for an ion, since the charge lines below
        // replace it.
        out << ' ' << std::left << setw(3) << mdlSymbol(atom) << std::right << " 0  0  0  0  0  0  0  0  0  0  0  0\n";
    }
    for (const Bond& bond : structure.bonds) {
        out << setw(3) << bond.from + 1 << setw(3) << bond.to + 1 << setw(3) << mdlBondType(bond.type) << "  0\n";
    }
    for (int id = 0; const Atom& atom : structure.atoms) {
        ++id;
        // One line for each charged atom, with a count of 1: a charge of -1 on the fifth gives "M
        // CHG  1   5  -1".
        if (atom.formalCharge != 0) out << "M  CHG  1" << setw(4) << id << setw(4) << atom.formalCharge << '\n';
    }
}

void writeV3000(std::ostream& out, const Structure& structure) {
    out << "  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\n";
    out << "M  V30 COUNTS " << structure.atoms.size() << ' ' << structure.bonds.size() << " 0 0 0\n";
    out << "M  V30 BEGIN ATOM\n" << std::setprecision(6);
    for (int id = 0; const Atom& atom : structure.atoms) {
        out << "M  V30 " << ++id << ' ' << mdlSymbol(atom);
        for (const double x : atom.position) out << ' ' << x;
        // The atom's mapping number, which must stand between the coordinates and any keyword such
        // as CHG.
        out << " 0";
        if (atom.formalCharge != 0) out << " CHG=" << atom.formalCharge;
        out << '\n';
    }
    out << "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
    for (int id = 0; const Bond& bond : structure.bonds) {
        // Here the type comes before the two atoms, while V2000 puts it after them.
        out << "M  V30 " << ++id << ' ' << mdlBondType(bond.type) << ' ' << bond.from + 1 << ' ' << bond.to + 1 << '\n';
    }
    out << "M  V30 END BOND\nM  V30 END CTAB\n";
}

}  // namespace

void writeMdl(std::ostream& output, const Structure& structure) {
    std::ostringstream record;  // leaves the format flags of the caller's stream alone
    // The header is three lines: name, program and an empty comment. The 3D keeps the reader from
    // taking the result for a flat drawing.
    record << std::fixed << structure.name << "\n  QLMin             3D\n\n";
    if (fitsV2000(structure)) {
        writeV2000(record, structure);
    } else {
        writeV3000(record, structure);
    }
    record << "M  END\n";
    // The blank line ends the item; without it the next header would be read as part of the value.
    for (const auto& [name, value] : structure.fields) record << "> <" << name << ">\n" << value << "\n\n";
    output << record.str() << "$$$$\n";
}

}  // namespace app
