#include "forcefield/mmff/stretch_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "forcefield/mmff/element_data.h"
#include "forcefield/mmff/terms.h"
#include "support/elements.h"

namespace qlmin {
namespace {

constexpr double carbonElectronegativity = 2.5;

double singleBondRadius(const MmffTypeProps& atom) {
    double radius = covalentRadius(atom.aspec);
    if (atom.aspec == Element::H && atom.crd > 1) radius *= 1.2;
    if (atom.aspec <= Element::Ar && atom.geometry >= Geometry::TrigonalBipyramidal) radius *= 1.04;
    return radius;
}

/// How much shorter than the sum of the radii the order of the bond, or else its atoms' hybridisation, makes it; Å.
double contraction(const MmffTypeProps& a, const MmffTypeProps& b, int bondType) {
    constexpr double weakPi = 2 * 0.04;
    constexpr double delocalised = 2 * 0.075;
    if (a.arom == 1 && b.arom == 1 && bondType != BondType::Single) {
        return a.pilp == 0 && b.pilp == 0 ? delocalised : weakPi;
    }
    if (a.mltb == 1 && b.mltb == 1) return delocalised;
    if ((a.mltb == 1 && b.mltb == 2) || (a.mltb == 2 && b.mltb == 1)) return weakPi;

    switch (bondType < 0 ? BondType::Single : bondType) {
    case BondType::Aromatic: return weakPi;
    case BondType::Quadruple: return delocalised;
    case BondType::Triple: return 2 * 0.17;
    case BondType::Double: return 2 * 0.1;
    case BondType::Single: break;
    default: return 0;
    }
    const auto byHybridisation = [](int mltb) { return mltb == 3 ? 0.08 : mltb == 1 || mltb == 2 ? 0.03 : 0; };
    return a.mltb == 0 || b.mltb == 0 ? byHybridisation(a.mltb) + byHybridisation(b.mltb) : 0;
}

/// The Schomaker-Stevenson shortening of a polar bond, with MMFF94's offset; Å. `published` is for a bond between two
/// of MMFF94's own types: carbon then has Allred and Rochow's electronegativity, 2.50, as in Halgren, J. Comput. Chem.
/// 17, 490 (1996). The table's lower value would make C-F 1.27 Å and C-O 1.34 Å.
double polarShortening(int elementA, int elementB, bool published) {
    double slope = 0.085;
    double offset = 0.008;
    if (isMetal(elementA) || isMetal(elementB)) {
        slope = isHalogen(elementA) || isHalogen(elementB) ? 0.08 : 0.01;
        offset = -0.008;
        published = false;
    } else if (isNobleGas(elementA) || isNobleGas(elementB)) {
        slope = 0.04;
        published = false;
    } else if (elementA == Element::H || elementB == Element::H) {
        slope = 0.05;
    }
    const auto chi = [&](int element) {
        return published && element == Element::C ? carbonElectronegativity : electronegativity(element);
    };
    return slope * std::pow(std::abs(chi(elementA) - chi(elementB)), 1.4) + offset;
}

double etaLengthening(int bondType, bool toHydrogen) {
    if (bondType >= -3) return 1.02;
    return toHydrogen ? 1.6 : 1.1;
}

/// The d of Badger's rule, k = 1.86 / (r - d)³; Å.
double badgerDistance(int elementA, int elementB) {
    constexpr std::array<std::array<double, 7>, 7> badgerRowTable{{
        {0.025, 0.3, 0.38, 0.49, 0.51, 0.25, 0.25},
        {0, 0.68, 0.74, 0.85, 0.68, 0.97, 0.97},
        {0, 0, 1.18, 1.02, 1.28, 0.84, 0.84},
        {0, 0, 0, 1.41, 0.86, 1.14, 1.14},
        {0, 0, 0, 0, 1.62, 1.25, 1.25},
        {0, 0, 0, 0, 0, 1.25, 1.25},
        {0, 0, 0, 0, 0, 0, 1.25},
    }};
    constexpr std::array<std::array<double, 4>, 2> badgerMetalTable{{
        {0.15, 0.62, 0.97, 0.97},
        {1.14, 1.17, 1.17, 1.17},
    }};
    const int heavier = std::max(elementA, elementB);
    const int lowRow = periodicRow(std::min(elementA, elementB));
    const std::optional<int> series = transitionSeries(heavier);
    return series && lowRow <= 1 ? badgerMetalTable[lowRow][*series - 1] : badgerRowTable[lowRow][periodicRow(heavier)];
}

/// Scales the constant of a reference bond to the estimated length by the inverse sixth power.
void estimateConstant(const MmffParameters& parameters, int elementA, int elementB, int bondType, double singleLength,
                      StretchParameters& stretch) {
    ReferenceBondRow reference{singleLength, 0};
    if (const auto* row = parameters.bndkRowTable.find({std::min(elementA, elementB), std::max(elementA, elementB)})) {
        reference = *row;
    } else if (bondType == BondType::Ligand || elementA == Element::Dummy || elementB == Element::Dummy) {
        stretch.constantSource = ConstantSource::None;
    } else {
        stretch.constantSource = ConstantSource::Badger;
        reference.kb = 1.86 / std::pow(singleLength - badgerDistance(elementA, elementB), 3);
    }
    const int order = bondType >= BondType::Double && bondType <= BondType::Quadruple ? bondType : 1;
    stretch.kb = finiteOrZero(order * reference.kb * std::pow(reference.r0 / stretch.r0, 6));
}

}  // namespace

StretchParameters estimateStretch(const MmffParameters& parameters, int typeI, int typeJ, int bondType) {
    // These terminal atoms share their bond order with their siblings, however the host has drawn it.
    for (const int type : {typeI, typeJ}) {
        if (type == MmffType::TerminalO || type == MmffType::TerminalS) bondType = BondType::Single;
    }
    const MmffTypeProps& a = mmffTypeProps(typeI);
    const MmffTypeProps& b = mmffTypeProps(typeJ);
    const auto isUnusual = [](int element) { return isMetal(element) || isNobleGas(element); };

    const bool published = !isAddedType(typeI) && !isAddedType(typeJ) && bondType >= BondType::Bridge;
    const double singleLength =
        singleBondRadius(a) + singleBondRadius(b) - polarShortening(a.aspec, b.aspec, published);
    StretchParameters stretch;
    stretch.r0 = singleLength - contraction(a, b, bondType);
    stretch.lengthSource =
        isUnusual(a.aspec) || isUnusual(b.aspec) ? LengthSource::UnusualElement : LengthSource::Estimate;
    if (bondType < 0) {
        stretch.r0 *= etaLengthening(bondType, a.aspec == Element::H || b.aspec == Element::H);
        stretch.lengthSource = LengthSource::EtaBond;
    }
    estimateConstant(parameters, a.aspec, b.aspec, bondType, singleLength, stretch);
    return stretch;
}

}  // namespace qlmin
