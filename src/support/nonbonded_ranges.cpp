// The pair classes must nest with room for their hysteresis, and each switching region must end inside them.
#include "support/nonbonded_ranges.h"

#include "support/messages.h"

namespace qlmin {
namespace {

// `touch` is a multiple of the VdW distance, so this largest distance turns it into Å for
// comparison with `near`.
constexpr double largestVdwDistance = 5.0;  ///< Å
constexpr double chargeRegionWidth = 4.0;   ///< Å, when only one end is given

// With touch 1.2 and buffer 0.1 the margin is 1.2 and the bound 1.2 · 5 · 1.2 = 7.2 Å: a `near` of
// 8 passes, one of 7 is refused.
bool touchFitsInNear(const KeySettings& settings, double margin) {
    if (settings.touch * largestVdwDistance * margin <= settings.near) return true;
    mmPrintf("\nEnd of 'touch' region (%f VdW) is too large,\n", settings.touch);
    mmPrintf("  beginning of 'near' region (%f A) is too small\n", settings.near);
    mmPrintf("  VdW cuttof must occur in near section\n");
    mmPrintf("  ..%f *5.0*(1+2*%f)\n", settings.touch, settings.buffer);
    mmPrintf("  ..   5.0 = Max. VdW radii\n");
    return false;
}

bool endsBeforeFar(const char* region, double end, double margin, double far) {
    if (end * margin <= far) return true;
    mmPrintf("\nEnd of '%s' region (%f VdW) is too large,\n", region, end);
    mmPrintf("or beginning of 'far' region (%f A) is too small\n", far);
    return false;
}

// Equal ends pass, which leaves a region of no width.
bool vdwRegionIsOrdered(const KeySettings& settings) {
    if (settings.vdw <= settings.vdw2) return true;
    mmPrintf("\nVan-der-Wall cuttof region is incorrect [%f..%f]\n", settings.vdw, settings.vdw2);
    return false;
}

// Settles the charge region from whichever ends are given, an end counting as given below
// `noChargeCutoff`. A start of 10 alone yields 10 to 14 Å, an end of 12 alone yields 8 to 12 Å.
// Two given ends, or none, are kept as they are.
bool deriveChargeRegion(const KeySettings& settings, NonbondedRanges& ranges) {
    ranges.farElect = settings.farElect;
    ranges.farElect2 = settings.farElect2;
    const bool startGiven = settings.farElect < noChargeCutoff;
    const bool endGiven = settings.farElect2 < noChargeCutoff;
    // Tested first, so a start of zero or less selects the VdW region even when an end is given.
    // It reads `ranges.vdw` and `ranges.vdw2`, which must already be filled in.
    if (settings.farElect <= 0) {
        ranges.farElect = ranges.vdw;
        ranges.farElect2 = ranges.vdw2;
    } else if (startGiven && !endGiven) {
        ranges.farElect2 = settings.farElect + chargeRegionWidth;
    } else if (endGiven && !startGiven) {
        ranges.farElect = settings.farElect2 - chargeRegionWidth;
    }
    // Also catches a derived start: an end of 3 Å alone would put it at -1 Å.
    if (ranges.farElect >= 0 && ranges.farElect <= ranges.farElect2) return true;
    mmPrintf("\nBeginning of the charge cuttof region (%f A) is invalid\n", settings.farElect);
    return false;
}

}  // namespace

// Fields are written as the checks proceed, so after `BadKeyword` the ranges are only partly
// updated, and `touch` may already hold the refused value. The VdW ends must be stored before the
// charge region is derived from them.
State deriveRanges(const KeySettings& settings, NonbondedRanges& ranges) {
    // Counts the buffer twice: 0.1 makes each outer limit at least 1.2 times the inner one.
    const double margin = 1 + 2 * settings.buffer;
    ranges.touch = settings.touch;
    if (!touchFitsInNear(settings, margin)) return State::BadKeyword;
    ranges.near = settings.near;
    if (!endsBeforeFar("near", settings.near, margin, settings.far)) return State::BadKeyword;
    ranges.far = settings.far;
    ranges.buffer = settings.buffer;
    if (!vdwRegionIsOrdered(settings)) return State::BadKeyword;
    ranges.vdw = settings.vdw;
    ranges.vdw2 = settings.vdw2;
    if (!endsBeforeFar("VdW-switching region", settings.vdw2, margin, settings.far)) return State::BadKeyword;
    if (!deriveChargeRegion(settings, ranges)) return State::BadKeyword;
    ranges.gridStep = settings.gridStep;
    ranges.gridAlpha = settings.gridAlpha;
    return State::Success;
}

}  // namespace qlmin
