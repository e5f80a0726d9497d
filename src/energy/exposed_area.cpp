// Each neighbour covers a cap of the sphere. Their union consists of the sectors behind the exposed arcs of their rims,
// and of polygons whose area follows from their angles by the Gauss-Bonnet theorem.
#include "energy/exposed_area.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace qlmin {
namespace {

constexpr double twoPi = 6.2831853072;
constexpr double fourPi = 12.5663706144;

/// Rims that come within this angle of touching are taken to touch.
constexpr double tolerance = 1e-11;
/// The rounding error of a cosine, which must not make the rims of two equal caps cross.
constexpr double cosineRounding = 2e-15;
constexpr int maxRestarts = 16;

constexpr int noVertex = -1;

/// False when a neighbour swallows the sphere.
bool findCaps(const Sphere& sphere, std::span<const Sphere> neighbours, CountedVector<Cap>& caps) {
    const double R = sphere.radius;
    const double margin = tolerance * R;
    caps.clear();
    for (const Sphere& other : neighbours) {
        const Vec3 offset = other.centre - sphere.centre;
        const double d = vecLength(offset);
        const bool reaches = other.radius > 0 && d >= margin && R + other.radius - d >= margin;
        if (!reaches) continue;
        if (d - std::abs(R - other.radius) < margin) {
            if (R <= other.radius) return false;
            continue;
        }
        const double c = ((R - other.radius) * (R + other.radius) / d + d) * 0.5 / R;
        if (std::abs(c) < 1) caps.push_back({offset / d, c, std::sqrt(1 - c * c)});
    }
    return true;
}

enum class CapPair { Apart, Crossing, Nested, CoverAll };

/// Compares the angle between the axes with the difference and the sum of the angular radii. `slack` is in its cosine.
CapPair relate(const Cap& a, const Cap& b, double slack) {
    const double D = vecDot(a.axis, b.axis) - a.c * b.c;
    const double K = a.s * b.s;
    if (D > K - tolerance * std::abs(a.c * b.s - a.s * b.c) - slack) return CapPair::Nested;
    const double sineOfSum = a.c * b.s + a.s * b.c;
    if (D > tolerance * std::abs(sineOfSum) - K + cosineRounding) return CapPair::Crossing;
    return sineOfSum >= 0 ? CapPair::Apart : CapPair::CoverAll;
}

/// Marks the nested caps and lists the crossings of the others. False when two caps cover the sphere between them.
bool findCrossings(ExposedAreaScratch& work, double slack) {
    auto& caps = work.caps;
    auto& crossings = work.crossings;
    crossings.clear();
    for (int i = 1; i < std::ssize(caps); ++i) {
        for (int j = 0; j < i && !caps[i].nested; ++j) {
            if (caps[j].nested) continue;
            switch (relate(caps[i], caps[j], slack)) {
            case CapPair::Apart: break;
            case CapPair::Crossing: crossings.insert(crossings.end(), {{i, j}, {j, i}}); break;
            case CapPair::Nested: caps[caps[j].c <= caps[i].c ? i : j].nested = true; break;
            case CapPair::CoverAll: return false;
            }
        }
    }
    std::erase_if(crossings, [&](auto pair) { return caps[pair.first].nested || caps[pair.second].nested; });
    std::ranges::sort(crossings);
    for (int place = 0; place < std::ssize(crossings); ++place) {
        Cap& cap = caps[crossings[place].first];
        if (cap.nCrossings++ == 0) cap.firstCrossing = place;
    }
    return true;
}

/// The points where the rim of `a` goes under `b`, and where it comes out again.
std::pair<Vec3, Vec3> crossingPoints(const Cap& a, const Cap& b) {
    // An orthonormal frame keeps the points on both rims even when the axes are nearly parallel.
    const Vec3 cross = vecCross(a.axis, b.axis);
    const double sine = vecLength(cross);
    const Vec3 normal = cross / sine;
    const double towardsB = (b.c - vecDot(a.axis, b.axis) * a.c) / sine;
    const Vec3 middle = a.c * a.axis + towardsB * vecCross(normal, a.axis);
    const double halfChord = std::sqrt(std::max(square(a.s) - square(towardsB), 0.0));
    return {middle - halfChord * normal, middle + halfChord * normal};
}

enum class Exposure { Exposed, Buried, OnThirdRim };

/// Of a point on the rims of m and n. Only a cap that crosses one of them can reach it.
Exposure exposureOf(Vec3 point, int m, int n, const ExposedAreaScratch& work) {
    Exposure exposure = Exposure::Exposed;
    for (const int owner : {m, n}) {
        const Cap& cap = work.caps[owner];
        for (const auto& crossing : std::span(work.crossings).subspan(cap.firstCrossing, cap.nCrossings)) {
            if (crossing.second == m || crossing.second == n) continue;
            const Cap& third = work.caps[crossing.second];
            const double depth = vecDot(point, third.axis) - third.c;
            if (depth > tolerance * third.s) return Exposure::Buried;
            if (depth >= -tolerance * third.s) exposure = Exposure::OnThirdRim;
        }
    }
    return exposure;
}

/// Lists the exposed vertices and returns the sum of the angles between the rims there; nothing when three rims meet.
std::optional<double> findVertices(ExposedAreaScratch& work) {
    work.vertices.clear();
    work.marks.clear();
    double cornerAngles = 0;
    for (const auto& [m, n] : work.crossings) {
        if (m < n) continue;
        const Cap& a = work.caps[m];
        const Cap& b = work.caps[n];
        const auto [diving, surfacing] = crossingPoints(a, b);
        for (const bool dives : {true, false}) {
            const Vec3 point = dives ? diving : surfacing;
            const Exposure exposure = exposureOf(point, m, n, work);
            if (exposure == Exposure::OnThirdRim || !isFinite(point)) return std::nullopt;
            if (exposure == Exposure::Buried) continue;
            const int vertex = static_cast<int>(work.vertices.size());
            work.vertices.push_back({point});
            work.marks.insert(work.marks.end(), {{m, vertex, dives}, {n, vertex, !dives}});
            cornerAngles += std::acos(std::clamp((vecDot(a.axis, b.axis) - a.c * b.c) / (a.s * b.s), -1.0, 1.0));
        }
    }
    return cornerAngles;
}

/// Orders the marks of one rim, links the two ends of each buried arc and returns the buried angle; nothing when
/// rounding has left the rim diving twice in a row.
std::optional<double> traceRim(const Cap& cap, std::span<RimMark> marks, std::span<RimVertex> vertices) {
    const Vec3 zero = vertices[marks.front().vertex].point - cap.c * cap.axis;
    const Vec3 quarter = vecCross(cap.axis, zero);
    for (RimMark& mark : marks) {
        const Vec3 point = vertices[mark.vertex].point;
        mark.angle = std::atan2(vecDot(point, quarter), vecDot(point, zero));
    }
    std::ranges::sort(marks, {}, &RimMark::angle);

    double buried = 0;
    for (std::size_t place = 0; place < marks.size(); ++place) {
        const bool wraps = place + 1 == marks.size();
        const RimMark& from = marks[place];
        const RimMark& to = marks[wraps ? 0 : place + 1];
        if (from.dives == to.dives) return std::nullopt;
        if (!from.dives) continue;
        buried += to.angle - from.angle + (wraps ? twoPi : 0);
        vertices[to.vertex].previous = from.vertex;
    }
    return buried;
}

struct RimSums {
    double sectors = 0;       ///< the area between the exposed arcs and the middles of their caps
    double buriedAngles = 0;  ///< over the rims that are partly exposed
};

std::optional<RimSums> traceRims(ExposedAreaScratch& work) {
    RimSums sums;
    for (const Cap& cap : work.caps) {
        if (!cap.nested && cap.nCrossings == 0) sums.sectors += twoPi * (1 - cap.c);
    }
    std::ranges::sort(work.marks, {}, [](const RimMark& mark) { return std::tie(mark.cap, mark.vertex); });
    for (auto first = work.marks.begin(); first != work.marks.end();) {
        const auto last = std::find_if(first, work.marks.end(), [&](auto& mark) { return mark.cap != first->cap; });
        const Cap& cap = work.caps[first->cap];
        const auto buried = traceRim(cap, {first, last}, work.vertices);
        if (!buried) return std::nullopt;
        sums.buriedAngles += *buried;
        sums.sectors += (1 - cap.c) * (twoPi - *buried);
        first = last;
    }
    return sums;
}

/// The closed chains of buried arcs. Uses up the links.
int countLoops(std::span<RimVertex> vertices) {
    int loops = 0;
    for (int start = 0; start < std::ssize(vertices); ++start) {
        if (vertices[start].previous == noVertex) continue;
        ++loops;
        for (int vertex = start; vertex != noVertex;) vertex = std::exchange(vertices[vertex].previous, noVertex);
    }
    return loops;
}

/// Nothing when the rims are not in general position.
std::optional<double> measure(const Sphere& sphere, std::span<const Sphere> neighbours, double slack,
                              ExposedAreaScratch& work) {
    if (!findCaps(sphere, neighbours, work.caps) || !findCrossings(work, slack)) return 0;
    const auto cornerAngles = findVertices(work);
    if (!cornerAngles) return std::nullopt;
    if (!work.crossings.empty() && work.vertices.empty()) return 0;
    const auto rims = traceRims(work);
    if (!rims) return std::nullopt;

    const auto euler = static_cast<double>(countLoops(work.vertices) - std::ssize(work.vertices));
    const double polygons = std::fmod(rims->buriedAngles + *cornerAngles + twoPi * euler, fourPi);
    return std::clamp(fourPi - rims->sectors - polygons, 0.0, fourPi);
}

/// A last resort: what is left if the caps fall independently of each other.
double estimate(std::span<const Cap> caps) {
    double exposed = fourPi;
    for (const Cap& cap : caps) exposed *= cap.nested ? 1 : (1 + cap.c) / 2;
    return exposed;
}

}  // namespace

double sphereExposedArea(Sphere& sphere, std::span<const Sphere> neighbours, ExposedAreaScratch& scratch) {
    if (!(sphere.radius > 0) || std::isinf(sphere.radius)) return 0;
    // Rims that meet on a lattice may part only to second order in the growth, so its steps get larger. Those of
    // neighbours that all but coincide never part, so ever less alike caps count as one.
    for (int restart = 0;; ++restart) {
        const double step = 1 << (2 * std::min(restart, 10));  // powers of 4
        if (const auto exposed = measure(sphere, neighbours, cosineRounding * step, scratch)) return *exposed;
        if (restart == maxRestarts) return estimate(scratch.caps);
        sphere.radius *= 1 + 4e-11 * step;
    }
}

}  // namespace qlmin
