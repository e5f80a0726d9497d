/*
 * Sorts atoms into classes by key, stores parameters per pair of classes, and fits the polynomial
 * that takes the energy to zero at the cutoff. assignVdwClasses must run before setVdwPair,
 * because it sets the stride and the size of the pair table. The fit has two stages: switchRange
 * inverts a 3x3 system once, and fitSwitchPolynomial multiplies that inverse by the start values
 * of one pair.
 */
#include "forcefield/vdw_classes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/lapack.h"
#include "support/messages.h"

namespace qlmin {
namespace {

/// Which root of a·u² + b·u + c, if any, lies strictly between 0 and `width`.
Root rootInside(double a, double b, double c, double width) {
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return Root::None;
    const auto inside = [&](double root) {
        // For u² - 3u + 2 and width 1.5 the plus root 2 gives t = 1.33 and the minus root 1 gives
        // 0.67, hence Minus. If both lie inside, Plus is reported.
        const double t = (root - b) / (2 * a) / width;
        return t > 0 && t < 1;
    };
    const double root = std::sqrt(discriminant);
    if (inside(root)) return Root::Plus;
    return inside(-root) ? Root::Minus : Root::None;
}

}  // namespace

CountedVector<int> assignVdwClasses(NonbondedParameters& parameters, std::span<const int> keyOfAtom) {
    CountedVector<int> keyOfClass;
    parameters.vdwClass.clear();
    parameters.vdwClass.reserve(keyOfAtom.size());
    for (const int key : keyOfAtom) {
        const auto found = std::ranges::find(keyOfClass, key);
        // For a new key the search stops at the end, whose offset is the number of the class about
        // to be added. Keys 6, 1, 6 give classes 0, 1, 0.
        parameters.vdwClass.push_back(static_cast<int>(found - keyOfClass.begin()));
        if (found == keyOfClass.end()) keyOfClass.push_back(key);
    }
    parameters.nVdwClasses = static_cast<int>(keyOfClass.size());
    parameters.vdwPairs.assign(keyOfClass.size() * keyOfClass.size(), {});
    return keyOfClass;
}

void setVdwPair(NonbondedParameters& parameters, int classA, int classB, const VdwPair& pair) {
    const auto stride = static_cast<std::size_t>(parameters.nVdwClasses);
    // Both halves are written, so a lookup may name the classes in either order.
    parameters.vdwPairs[classA * stride + classB] = pair;
    parameters.vdwPairs[classB * stride + classA] = pair;
}

SwitchRange switchRange(double rOn, double rOff) {
    // Value, slope and curvature in r of c3·u³ + c4·u⁴ + c5·u⁵, u = rOff - r, at rOn.
    const double u = rOff - rOn;
    const double u2 = u * u;
    const double u3 = u2 * u;
    // One row each for value, slope and curvature; the slope row is negative because u falls as r
    // grows.
    const Mat3 system{{u3, u3 * u, u3 * u2}, {-3 * u2, -4 * u3, -5 * u3 * u}, {6 * u, 12 * u2, 20 * u3}};
    std::array<Vec3, 3> columns{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (!solveLinear(system, columns)) return {u, std::nullopt};
    // Each solved column belongs to one unit vector, while Mat3 is written by rows, hence the
    // transposition.
    return {u, transposed({columns[0], columns[1], columns[2]})};
}

SwitchFit fitSwitchPolynomial(const SwitchRange& range, Curve atStart) {
    constexpr SwitchFit degenerate{.degenerate = true};
    if (!range.inverse) return degenerate;
    const auto [c3, c4, c5] = *range.inverse * Vec3{atStart.value, atStart.slope, atStart.curvature};
    // Both quotients below need a divisor that is not 0. The negated comparison also catches a NaN
    // in c3.
    if (!(c3 * c3 > 1e-20) || !std::isfinite(c5 / c4)) return degenerate;
    // With ratios as coefficients the polynomial is c3·u³·(1 + (c4/c3)·u·(1 + (c5/c4)·u)); -c3
    // goes with the cube of r - rOff. The quadratics are its first and second derivatives after u²
    // and u are divided out, so the zeros at the end of the range do not count as extrema.
    return {.coeffs = {-c3, c4 / c3, c5 / c4},
            .energyExtremum = rootInside(5 * c5, 4 * c4, 3 * c3, range.width),
            .slopeExtremum = rootInside(20 * c5, 12 * c4, 6 * c3, range.width)};
}

void warnOfInaccurateSwitching() {
    mmPrintf("WARNING: switching function does not accurately represent the\n");
    mmPrintf("         VdW function.  You may need to expand the range.\n");
}

}  // namespace qlmin
