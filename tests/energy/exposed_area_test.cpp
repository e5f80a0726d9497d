// Exact exposed areas against closed forms and a quadrature that shares nothing with them.
#include "energy/exposed_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace qlmin {
namespace {

using std::numbers::pi;
using Spheres = std::vector<Sphere>;

// The sphere is passed by value because the function under test takes it by reference and may
// write to it. The result is compared with solid angles, so a free sphere gives 4 pi whatever its
// radius.
double exposed(Sphere sphere, const Spheres& neighbours) {
    ExposedAreaScratch scratch;
    return sphereExposedArea(sphere, neighbours, scratch);
}

/// The angle of the circle of latitude at the height z that lies in no neighbour, for a sphere about the origin.
double exposedLongitude(double R, double z, const Spheres& neighbours) {
    // The height must lie strictly between -R and R, or the ring shrinks to a point and the
    // division below breaks down.
    const double ring = std::sqrt(R * R - z * z);
    std::vector<std::pair<double, double>> covered;
    for (const auto& [centre, radius] : neighbours) {
        const double off = std::hypot(centre.x, centre.y);
        // The law of cosines gives the half-width of the covered arc. For R = 1, z = 0 and a unit
        // neighbour at (1, 0, 0) it is (1 + 1 + 0 - 1) / 2 = 0.5, so the arc reaches 60 degrees to
        // either side of the neighbour's direction.
        const double cosine = (ring * ring + off * off + square(centre.z - z) - radius * radius) / (2 * ring * off);
        // At -1 or below the neighbour swallows the whole circle, and at 1 or above it misses it.
        // Either way acos would have no arc to give.
        if (cosine <= -1) return 0;
        if (cosine >= 1) continue;
        const double middle = std::atan2(centre.y, centre.x);
        const double half = std::acos(cosine);
        // The copies a full turn away bring back what crosses the ends of the range from -pi to
        // pi. An arc about pi with a half-width of 0.5 also covers -pi to -pi + 0.5.
        for (const double turn : {-2 * pi, 0.0, 2 * pi})
            covered.emplace_back(middle + turn - half, middle + turn + half);
    }
    // Sorting by the start lets one sweep find the gaps, with `reached` as the furthest end so
    // far.
    std::ranges::sort(covered);
    double free = 0;
    double reached = -pi;
    for (const auto& [from, to] : covered) {
        // An arc that starts inside the covered part adds nothing, and one that starts beyond pi
        // counts only up to pi.
        free += std::max(std::min(from, pi) - reached, 0.0);
        reached = std::max(reached, to);
    }
    // Adds the gap after the last arc, which is the full 2 pi if no arc was found.
    return free + std::max(pi - reached, 0.0);
}

/// Slices of equal height have equal areas. They are cut askew, so that no rim of a lattice lies in one.
double quadrature(const Sphere& sphere, const Spheres& neighbours) {
    // The rows have length 1 and are orthogonal, with determinant 729 / 729 = 1, so this is a pure
    // rotation and leaves the areas alone.
    const Mat3 askew = (1.0 / 9) * Mat3{{1, -4, 8}, {8, 4, 1}, {-4, 7, 4}};
    Spheres near;
    for (const auto& [centre, radius] : neighbours) {
        const double d = pointDistance(centre, sphere.centre);
        // A concentric sphere is left out, which matters on the lattices, where the sphere's own
        // site is among the neighbours. So are spheres that only touch or are out of reach.
        if (d > 0 && d < sphere.radius + radius) near.push_back({askew * (centre - sphere.centre), radius});
    }
    constexpr int slices = 1000;
    double sum = 0;
    for (int slice = 0; slice < slices; ++slice) {
        // The heights are the middles of the slices, from -0.999 to 0.999 of the radius, so none
        // falls on a pole.
        sum += exposedLongitude(sphere.radius, sphere.radius * ((2.0 * slice + 1) / slices - 1), near);
    }
    // Twice the mean free longitude is the solid angle: 2 pi on every slice gives 4 pi.
    return 2 * sum / slices;
}

constexpr double quadratureError = 2e-3;

TEST(ExposedArea, MatchesClosedForms) {
    const double root2 = std::sqrt(2.0);  // at the distance 1 such a sphere covers half of the unit sphere
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Spheres neighbours;
        // For one unit neighbour at distance 1 the rim lies at x = 0.5, so the cap takes 2 pi (1 -
        // 0.5) = pi and leaves 3 pi.
        double solidAngle;
    } cases[] = {
        {"alone", {}, 4 * pi},
        {"one cap", {{{1, 0, 0}, 1}}, 3 * pi},
        {"the same cap thrice", Spheres(3, {{0.48, 0.6, 0.64}, 1}), 3 * pi},
        {"a cap in a cap", {{{1, 0, 0}, 0.3}, {{1, 0, 0}, 1}}, 3 * pi},
        {"a lune", {{{1, 0, 0}, root2}, {{0, 1, 0}, root2}}, pi},
        {"an octant", {{{1, 0, 0}, root2}, {{0, 1, 0}, root2}, {{0, 0, 1}, root2}}, pi / 2},
        {"two halves", {{{1, 0, 0}, root2}, {{-1, 0, 0}, root2}}, 0},
        {"swallowed", {{{0.5, 0, 0}, 2}}, 0},
        {"inside, concentric, touching", {{{0.2, 0, 0}, 0.5}, {{}, 3}, {{2, 0, 0}, 1}}, 4 * pi},
        {"no spheres", {{{nan, 0, 0}, 1}, {{infinity, 0, 0}, 1}, {{1, 0, 0}, nan}, {{1, 0, 0}, -1}}, 4 * pi},
    };
    for (const auto& each : cases) EXPECT_NEAR(exposed({{}, 1}, each.neighbours), each.solidAngle, 1e-9) << each.name;
    // A sphere without a positive, finite radius must give exactly 0, whereas a neighbour with
    // invalid numbers is merely ignored, as the last case above shows.
    for (const double radius : {0.0, -1.0, nan, infinity}) EXPECT_EQ(exposed({{}, radius}, {{{1, 0, 0}, 1}}), 0);
}

TEST(ExposedArea, MatchesQuadratureAmongFewLargeAndManySmallNeighbours) {
    std::mt19937 random(1);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0.5, 1.5);
    const struct {
        int trials, count;
        double radius;
    } crowds[] = {{40, 3, 1}, {40, 6, 0.9}, {40, 14, 0.6}, {5, 80, 0.3}, {2, 300, 0.12}};
    for (const auto& crowd : crowds) {
        for (int trial = 0; trial < crowd.trials; ++trial) {
            Spheres neighbours(crowd.count);
            for (auto& [centre, radius] : neighbours) {
                centre = {normal(random), normal(random), normal(random)};
                radius = crowd.radius * uniform(random);
                // The centre lands within half the neighbour's radius of the unit sphere's
                // surface, so every neighbour reaches the sphere and none is concentric. The
                // radius must be drawn first, as the distance depends on it.
                centre *= (1 + radius * (uniform(random) - 1)) / vecLength(centre);
            }
            EXPECT_NEAR(exposed({{}, 1}, neighbours), quadrature({{}, 1}, neighbours), quadratureError)
                << crowd.count << " neighbours, trial " << trial;
        }
    }
}

// Here rims touch, and three or four of them meet in a point.
TEST(ExposedArea, MatchesQuadratureOnLattices) {
    for (const bool faceCentred : {false, true}) {
        for (const double radiusSquared : {0.5, 0.75, 1.0, 2.0}) {
            Spheres lattice;
            for (int site = 0; site < 64; ++site) {
                // Site 27, for example, is x = 3, y = 2, z = 1 in the block of four by four by
                // four.
                const int x = site % 4, y = site / 4 % 4, z = site / 16;
                if (faceCentred && (x + y + z) % 2 != 0) continue;
                lattice.push_back({{1.0 * x, 1.0 * y, 1.0 * z}, std::sqrt(radiusSquared)});
            }
            // The coordinates of each centre have an even sum, so all three are sites of both
            // lattices: a corner, one on a face and one inside.
            for (const Vec3 centre : {Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{2, 1, 1}}) {
                for (const double shellSquared : {radiusSquared, 3.0, 5.0}) {
                    const Sphere start{centre, std::sqrt(shellSquared)};
                    // The call works on a copy, while the quadrature keeps the exact start. The
                    // check below limits any change of the radius to 1e-5.
                    Sphere shell = start;
                    ExposedAreaScratch scratch;
                    EXPECT_NEAR(sphereExposedArea(shell, lattice, scratch), quadrature(start, lattice), quadratureError)
                        << faceCentred << ", " << radiusSquared << ", " << centre.x << ", " << shellSquared;
                    EXPECT_NEAR(shell.radius, start.radius, 1e-5);
                }
            }
        }
    }
}

TEST(ExposedArea, NeighboursThatAlmostCoincideCoverOneCap) {
    // The gaps run from far below the rounding of the distances up to about 8e-5, where the extra
    // area covered is still within the tolerance.
    for (double gap = 1e-16; gap < 1e-4; gap *= 3) {
        const Spheres row{{{1, 0, 0}, 1}, {{1, gap, 0}, 1}, {{1, 2 * gap, 0}, 1}};
        EXPECT_NEAR(exposed({{}, 1}, row), 3 * pi, quadratureError) << gap;
    }
}

}  // namespace
}  // namespace qlmin
