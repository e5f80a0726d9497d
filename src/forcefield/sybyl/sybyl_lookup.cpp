/*
 * Looks up parameter rows by atom types through one backward search, findLast, to which each
 * finder gives its own rule for matching. Terms have no direction, so stretches, bends and
 * torsions are tried both ways round. Where wildcards may stand differs from one kind of row to
 * the next.
 */
#include "forcefield/sybyl/sybyl_lookup.h"

#include <algorithm>

#include "typing/geometry_class.h"

namespace qlmin {
namespace {

template <class Row, class Matches>
const Row* findLast(const CountedVector<Row>& rows, Matches matches) {
    // The search runs from the back, so a later row overrides an earlier one. The pointer refers
    // into the vector and is lost if the vector grows.
    const auto found = std::find_if(rows.rbegin(), rows.rend(), matches);
    return found == rows.rend() ? nullptr : &*found;
}

bool accepts(int rowType, int type) { return rowType == type || rowType == anyType; }

}  // namespace

bool isShapeless(int type) { return type == -Geometry::LigandPoint || type == -Geometry::Unknown; }

const SybylStretchRow* findStretchRow(const SybylParameters& parameters, int typeI, int typeJ, int bondType) {
    return findLast(parameters.stretches, [=](const SybylStretchRow& row) {
        // A row with wildcards at both ends is never used for a stretch.
        if (row.bondType != bondType || (row.typeI == anyType && row.typeJ == anyType)) return false;
        return (accepts(row.typeI, typeI) && accepts(row.typeJ, typeJ)) ||
               (accepts(row.typeI, typeJ) && accepts(row.typeJ, typeI));
    });
}

const SybylBendRow* findBendRow(const SybylParameters& parameters, int typeI, int centre, int typeK) {
    const bool wildcardsApply = !isShapeless(typeI) && !isShapeless(typeK);
    return findLast(parameters.bends, [=](const SybylBendRow& row) {
        if (row.centre != centre) return false;
        // A wildcard counts only if it stands in typeI. With centre 5, a row 0-5-8 fits 1-5-8 and
        // 8-5-1, and 0-5-0 fits any ends that are not shapeless.
        if (row.typeI == anyType) return wildcardsApply && (accepts(row.typeK, typeI) || row.typeK == typeK);
        return (row.typeI == typeI && row.typeK == typeK) || (row.typeI == typeK && row.typeK == typeI);
    });
}

const SybylOopRow* findOopRow(const SybylParameters& parameters, int centre) {
    return findLast(parameters.outOfPlane, [=](const SybylOopRow& row) { return row.centre == centre; });
}

const SybylTorsionRow* findTorsionRow(const SybylParameters& parameters, std::array<int, 4> types, int bondType) {
    return findLast(parameters.torsions, [=](const SybylTorsionRow& row) {
        const auto fits = [&](int i, int j, int k, int l) {
            // The two middle types must match exactly; only the ends may be wildcards.
            return row.typeJ == j && row.typeK == k && accepts(row.typeI, i) && accepts(row.typeL, l);
        };
        return row.bondType == bondType &&
               (fits(types[0], types[1], types[2], types[3]) || fits(types[3], types[2], types[1], types[0]));
    });
}

// For n = 2 and V = 2 the result is {2, -2, 4}. At φ = 0 the row gives ½·2·(1 + 1) = 2, and the
// series gives ½·(-2·(1 - 1) + 4) = 2. Other periodicities pass through unchanged, for the caller
// to check.
Twist twistOf(const SybylTorsionRow& row) {
    // 1 ± cos x = 2 - (1 ∓ cos x)
    switch (row.n) {
    case -3: return {3, -row.V, 2 * row.V};
    case 2: return {2, -row.V, 2 * row.V};
    case -2: return {2, row.V};
    default: return {row.n, row.V};
    }
}

}  // namespace qlmin
