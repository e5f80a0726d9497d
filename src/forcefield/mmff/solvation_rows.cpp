// Gives every atom its row of the solvent section, or an estimate.
#include <algorithm>
#include <string_view>

#include "forcefield/mmff/terms.h"
#include "forcefield/term_reports.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// A row with a negative type goes by element: -6 fits every atom of atomic number 6, whatever its
// type or symbol. Other rows need the atom's type, and its symbol unless theirs is "*".
bool fits(const SolventRow& row, const FFContext& ctx, int atom) {
    if (row.type < 0 && -row.type == ctx.atomicNumbers[atom]) return true;
    // A ligand point's type is -1, which is also how a row names hydrogen.
    if (row.type < 0 || row.type != typeOf(ctx, atom)) return false;
    const std::string_view symbol = row.symbol.data();
    const std::string_view name = ctx.typing.typeNames[atom].data();
    // Type names may be padded with blanks, so only the part before the first blank is compared; a
    // name without one is compared whole.
    return symbol == "*" || symbol == name.substr(0, name.find(' '));
}

void printRow(const FFContext& ctx, int atom, const SolvationRow& row, const char* mark) {
    mmPrintf("   %4s (%-5s )  %5.3f %5.3f %8.4f %7.4f", ctx.label(atom), ctx.typing.typeNames[atom].data(), row.R,
             row.p, row.sigma, row.sigmaPrime);
    for (const double value : {row.Rhat, row.unused, row.coulombRadius, row.D, row.charge, row.bornRadius}) {
        if (value != 0) {
            mmPrintf(" %5.3f", value);
        } else {
            mmPrintf(" %5s", ".");
        }
    }
    mmPrintf("%s\n", mark);
}

SolvationRow solvationRowOf(const FFContext& ctx, int atom, std::span<const SolventRow> rows) {
    constexpr double meansFormalCharge = -99.9;
    // The search runs from the back, so the last row that fits wins and a later row overrides an
    // earlier, more general one.
    const auto last = std::find_if(rows.rbegin(), rows.rend(), [&](const auto& row) { return fits(row, ctx, atom); });
    const bool matched = last != rows.rend();
    SolvationRow values = matched ? last->values : SolvationRow{};
    const char* mark = matched && last->type < 0 ? "  [a]" : "";

    values.mmffRadius = propsOf(ctx, atom).rStar() / 2;
    // A negative R asks for the atom's own MMFF94 radius, half of rStar(): an rStar() of 4 gives
    // 2. The mark then replaces that of an element row.
    if (values.R < 0) {
        values.R = values.mmffRadius;
        mark = "  [x]";
    }
    // A charge below the limit, such as -100, is a request for the atom's formal charge; under
    // SasaFg the row's number is left as it is.
    if (solvationOf(ctx.keyFlags2) != Solvation::SasaFg && values.charge < meansFormalCharge) {
        values.charge = ctx.typing.formalCharges[atom];
    }
    if (reportsTerms(ctx)) printRow(ctx, atom, values, mark);
    return values;
}

}  // namespace

void assignSolvationRows(FFContext& ctx, std::span<const SolventRow> rows) {
    CountedVector<SolvationRow>& table = ctx.nonbonded.solvTable;
    table.resize(ctx.nAtoms);
    if (reportsTerms(ctx)) mmPrintf("\nSolvation Terms    Ri    pi     sigma\n");
    for (int atom = 0; atom < ctx.nAtoms; ++atom) table[atom] = solvationRowOf(ctx, atom, rows);
    if (!reportsTerms(ctx)) return;

    const auto nUsed = static_cast<int>(std::ranges::count_if(table, [](const auto& row) { return row.R > 0; }));
    // The lower bound of 1 keeps a molecule without atoms from dividing by zero.
    mmPrintf("   %d of %d atoms used. (%%%5.1f)\n", nUsed, ctx.nAtoms, 100.0 * nUsed / std::max(ctx.nAtoms, 1));
}

}  // namespace qlmin
