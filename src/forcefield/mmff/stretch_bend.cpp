#include "forcefield/mmff/stretch_bend.h"

#include <algorithm>
#include <array>

#include "forcefield/mmff/element_data.h"
#include "forcefield/mmff/terms.h"
#include "support/elements.h"

namespace qlmin {
namespace {

/// Unlike the angle type, it tells which of the two bonds is the conjugated one.
int stretchBendType(AngleType angleType, bool firstIsConjugated) {
    constexpr std::array withFirst{0, 1, 3, 5, 4, 6, 8, 9, 11, 12};
    constexpr std::array withSecond{0, 2, 3, 5, 4, 7, 8, 10, 11, 12};
    return (firstIsConjugated ? withFirst : withSecond)[static_cast<std::size_t>(angleType)];
}

StretchBendRow oriented(const StretchBendRow& row, bool forwards) {
    return forwards ? row : StretchBendRow{row.kbaKJI, row.kbaIJK};
}

}  // namespace

StretchBend findStretchBend(const FFContext& ctx, const MmffParameters& parameters, const Angle& angle,
                            AngleType type) {
    constexpr StretchBend uncoupled{{0, 0}, '*'};
    const MmffTypeProps& centre = propsOf(ctx, angle.j);
    if (centre.chargeMark == ChargeMark::Star) return uncoupled;

    // A row starts at the lower type or, between equal types, at the conjugated bond.
    const int typeI = typeOf(ctx, angle.i);
    const int typeK = typeOf(ctx, angle.k);
    const auto isConjugated = [&](int bond) { return ctx.terms.bondAtoms[bond].bondMmffType == 1; };
    const bool forwards =
        typeI < typeK || (typeI == typeK && isConjugated(angle.bondIJ) && !isConjugated(angle.bondJK));
    const int rowType = stretchBendType(type, isConjugated(forwards ? angle.bondIJ : angle.bondJK));
    const StretchBendRow* row =
        parameters.stbnRowTable.find({rowType, std::min(typeI, typeK), typeOf(ctx, angle.j), std::max(typeI, typeK)});
    if (row != nullptr) return {oriented(*row, forwards), ' '};
    if (type == AngleType::Eta) return uncoupled;

    const int rowI = periodicRow(propsOf(ctx, angle.i).aspec);
    const int rowK = periodicRow(propsOf(ctx, angle.k).aspec);
    row = parameters.dfsbRowTable.find({std::min(rowI, rowK), periodicRow(centre.aspec), std::max(rowI, rowK)});
    if (row != nullptr) return {oriented(*row, rowI < rowK), '*'};

    if (ctx.isDummy(angle.i) || ctx.isDummy(angle.j) || ctx.isDummy(angle.k)) return uncoupled;
    if (centre.geometry == Geometry::None) return {{0.25, 0.25}, '*'};
    const double kba = centre.aspec == Element::Dummy ? 0.02 : 0.25;
    return {{kba, kba}, 'x'};
}

}  // namespace qlmin
