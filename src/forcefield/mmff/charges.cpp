// Partial charges from bond-charge increments and shared formal charges. Halgren, J. Comput. Chem. 17, 616 (1996).
#include <cmath>

#include "forcefield/mmff/element_data.h"
#include "forcefield/mmff/terms.h"
#include "forcefield/term_reports.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// The charge that an atom gives to one neighbour.
struct Increment {
    double charge = 0;
    // Affects only the report, which adds the two partial increments when no row was found.
    bool fromRow = false;
};

// An exact 0 in the type's properties stands for no value, so it cannot be used as a real
// increment.
bool lacksPartialIncrement(const MmffTypeProps& atom) { return atom.pbci == 0; }

// The estimate is more negative for more electronegative elements: 3.5 for oxygen gives -0.875.
double partialIncrement(const MmffTypeProps& atom) {
    return lacksPartialIncrement(atom) ? -0.25 * electronegativity(atom.aspec) : atom.pbci;
}

/// `nEstimates` counts the estimated partial increments around atom i so far, and ten for each that was limited.
Increment incrementOf(const FFContext& ctx, const MmffParameters& parameters, int i, int j, int& nEstimates) {
    constexpr double largestEstimate = 0.2;
    const int typeI = typeOf(ctx, i);
    const int typeJ = typeOf(ctx, j);
    const int bondClass = ctx.terms.bondAtoms[findBondIndex(ctx.terms, i, j)].bondMmffType;
    if (const ChargeRow* row = findBondParamRow(parameters.chargeRowTable, bondClass, typeI, typeJ)) {
        // Rows are kept by lower and higher type, so the sign depends on the side asked from. With
        // a bci of 0.1 between types 1 and 5, the atom of type 1 gives 0.1 and the atom of type 5
        // gives -0.1.
        return {typeJ < typeI ? -row->bci : row->bci, true};
    }
    const double charge = partialIncrement(propsOf(ctx, j)) - partialIncrement(propsOf(ctx, i));
    // The limit applies only when an estimate is involved around atom i and one of the two types
    // is an added one. Then -0.35 becomes -0.2.
    if (std::abs(charge) <= largestEstimate || nEstimates == 0 || !(isAddedType(typeI) || isAddedType(typeJ))) {
        return {charge};
    }
    nEstimates += 10;
    return {std::copysign(largestEstimate, charge)};
}

// The count in brackets combines two things: 12 means two estimated partial increments and one
// limited increment so far.
void printIncrement(const FFContext& ctx, int i, int j, Increment increment, double chargeSoFar, int nEstimates) {
    mmPrintf(" %4s - %4s : %7.4f ", ctx.label(i), ctx.label(j), increment.charge);
    if (const double sharing = propsOf(ctx, j).fcadj; sharing != 0) {
        mmPrintf("%7.4f ", sharing);
    } else {
        mmPrintf("%7s ", " ");
    }
    mmPrintf(", q(%3d)= %7.4f ", i + 1, chargeSoFar);
    if (increment.fromRow) {
        mmPrintf("\n");
    } else {
        mmPrintf("(%2d)  (%6.4f - %6.4f)\n", nEstimates, partialIncrement(propsOf(ctx, i)),
                 partialIncrement(propsOf(ctx, j)));
    }
}

// The atom keeps what is left of its formal charge after sharing, then adds its neighbours' shares
// and subtracts what it gives away. With a formal charge of -1, an `fcadj` of 0.5 and one counted
// neighbour, it keeps -0.5.
double partialCharge(const FFContext& ctx, const MmffParameters& parameters, int i) {
    const auto& formalCharges = ctx.typing.formalCharges;
    if (ctx.isDummy(i)) return formalCharges[i];

    const MmffTypeProps& atom = propsOf(ctx, i);
    int nEstimates = lacksPartialIncrement(atom) ? 1 : 0;
    int nSharers = 0;
    double received = 0;
    for (const auto [j, bondType] : ctx.bondTable.neighbours(i)) {
        // Skipped neighbours take no part in the sharing either, because `nSharers` is raised only
        // below.
        if (bondType == BondType::Ligand || typeOf(ctx, j) < 1) continue;
        const MmffTypeProps& neighbour = propsOf(ctx, j);
        ++nSharers;
        // Must precede `incrementOf`, which limits an estimate only if this count is no longer
        // zero.
        if (lacksPartialIncrement(neighbour)) ++nEstimates;
        Increment increment = incrementOf(ctx, parameters, i, j, nEstimates);
        // The eta bonds to one ligand add up to one bond.
        if (bondType < 0) increment.charge /= -static_cast<double>(bondType);
        received += neighbour.fcadj * formalCharges[j] - increment.charge;
        if (reportsTerms(ctx)) printIncrement(ctx, i, j, increment, received, nEstimates);
    }
    return (1 - nSharers * atom.fcadj) * formalCharges[i] + received;
}

}  // namespace

// Needs the atom types, formal charges and bond terms in place. Each atom reads formal charges and
// never the partial charges written here, so the order of atoms does not matter.
void assignPartialCharges(FFContext& ctx, const MmffParameters& parameters) {
    ctx.nonbonded.charges.resize(ctx.nAtoms);
    for (int atom = 0; atom < ctx.nAtoms; ++atom) ctx.nonbonded.charges[atom] = partialCharge(ctx, parameters, atom);
}

}  // namespace qlmin
