/*
 * Finds the two stretch-bend constants of an angle by going from the specific to the general: a
 * row for its types, a row for the periodic rows of its atoms, then fixed numbers. Both tables are
 * asked with the lower end first, and oriented() turns the answer back into the angle's own
 * direction. The source mark travels with the constants to the report.
 */
#include "forcefield/mmff/stretch_bend.h"

#include <algorithm>
#include <array>
#include <optional>

#include "forcefield/mmff/terms.h"
#include "support/elements.h"

namespace qlmin {
namespace {

/// Unlike the angle type, it tells which of the two bonds is the conjugated one.
int stretchBendType(AngleType angleType, bool firstIsConjugated) {
    // The two tables differ only at positions 1, 5 and 7, where one bond is singled out: position
    // 1 gives 1 or 2. They are indexed by the value of AngleType, so its enumerators must keep
    // their order.
    constexpr std::array withFirst{0, 1, 3, 5, 4, 6, 8, 9, 11, 12};
    constexpr std::array withSecond{0, 2, 3, 5, 4, 7, 8, 10, 11, 12};
    return (firstIsConjugated ? withFirst : withSecond)[static_cast<std::size_t>(angleType)];
}

// Swaps the constants when the angle runs against the row. If the ends have types 5 and 1, the row
// starts at 1, and its 0.1 and 0.2 come back as 0.2 and 0.1.
std::optional<StretchBendRow> oriented(const StretchBendRow* row, bool forwards) {
    if (row == nullptr) return std::nullopt;
    return forwards ? *row : StretchBendRow{row->kbaKJI, row->kbaIJK};
}

/// A row starts at the lower type. Between equal types one row of type 1 serves for type 2 as well.
std::optional<StretchBendRow> findStbnRow(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle,
                                          AngleType type) {
    const int typeI = typeOf(ctx, angle.i);
    const int typeK = typeOf(ctx, angle.k);
    const bool conjugatedIJ = isConjugated(ctx, angle.bondIJ);
    const bool sharesRow = typeI == typeK && type == AngleType::OneConjugated;
    // The row's first bond is the one at the lower type, so when typeI is the higher one, bond JK
    // is asked instead. A shared row has its conjugated bond first by definition, and the last
    // argument turns it if that bond is JK.
    const int rowType =
        stretchBendType(type, sharesRow || (typeI <= typeK ? conjugatedIJ : isConjugated(ctx, angle.bondJK)));
    return oriented(
        parameters.stbnRowTable.find({rowType, std::min(typeI, typeK), typeOf(ctx, angle.j), std::max(typeI, typeK)}),
        sharesRow ? conjugatedIJ : typeI < typeK);
}

/// The default for three rows of the periodic table.
std::optional<StretchBendRow> findDfsbRow(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle) {
    const auto rowOf = [&](int atom) { return periodicRow(propsOf(ctx, atom).aspec); };
    const int rowI = rowOf(angle.i);
    const int rowK = rowOf(angle.k);
    return oriented(parameters.dfsbRowTable.find({std::min(rowI, rowK), rowOf(angle.j), std::max(rowI, rowK)}),
                    rowI < rowK);
}

}  // namespace

StretchBend findStretchBend(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle,
                            AngleType type) {
    constexpr StretchBend uncoupled{{0, 0}, '*'};
    const MmffTypeProps& centre = propsOf(ctx, angle.j);
    if (centre.chargeMark == ChargeMark::Star) return uncoupled;
    if (const auto row = findStbnRow(ctx, parameters, angle, type)) return {*row, ' '};
    if (type == AngleType::Eta) return uncoupled;
    if (const auto row = findDfsbRow(ctx, parameters, angle)) return {*row, '*'};

    // Tested after both tables, so a row that matches a dummy atom still counts.
    if (ctx.isDummy(angle.i) || ctx.isDummy(angle.j) || ctx.isDummy(angle.k)) return uncoupled;
    if (centre.geometry == Geometry::None) return {{0.25, 0.25}, '*'};
    const double kba = centre.aspec == Element::Dummy ? 0.02 : 0.25;
    return {{kba, kba}, 'x'};
}

}  // namespace qlmin
