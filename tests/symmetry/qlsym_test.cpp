// The symmetry library through its exports.
#include "symmetry/qlsym.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>

#include "symmetry/shapes.h"

namespace qlmin::shapes {
namespace {

// Runs the exported symmetry routines on shapes whose groups are known and judges the answers by
// matrix algebra instead of stored coordinates. Found calls symtry_ and hands its group,
// operations and atom images to mmnumdof_, so a test can look at both results together.
// expectSound then checks what holds for any group, and the tests add the names, counts and
// coordinates they expect. Random turns and displacements come from a Chance with a fixed seed, so
// a failure repeats from run to run.
constexpr double defaultTolerance = 0.008;

// The triple product is 1 for a pure rotation and -1 for an operation that contains a reflection.
double determinant(const Mat3& m) { return vecDot(m.x, vecCross(m.y, m.z)); }
// The root of the summed squares of all nine differences, so 0 means equal in every element.
double distance(const Mat3& a, const Mat3& b) { return std::sqrt(trace((a - b) * transposed(a - b))); }

// Atoms are paired by index, so both lists need the same order; back turns the second list into
// the frame of the first.
double largestMove(const std::vector<Vec3>& from, const std::vector<Vec3>& to, const Mat3& back = identity) {
    double worst = 0;
    for (std::size_t a = 0; a < from.size(); ++a) worst = std::max(worst, pointDistance(from[a], back * to[a]));
    return worst;
}

std::string pretty(const std::string& name, int axisOrder) {
    // The zeroed fourth byte ends the string, since at most three characters are copied in.
    std::array<char, 4> buffer{};
    name.copy(buffer.data(), 3);
    prettygroup_(buffer.data(), axisOrder);
    return buffer.data();
}

/// What symtry_ and mmnumdof_ say about a shape.
struct Found {
    Shape shape;
    std::string name;
    Mat3 rotation;
    // Has room for the largest group while symtry_ writes, and is cut to the operations found
    // afterwards.
    std::vector<Mat3> ops = std::vector<Mat3>(maxSymOps);
    std::vector<int32_t> images, unique, atomMap;
    int32_t n, axisOrder = 0, order = 0, flag = 0, dof = 0, nUnique = 0, status = 0;

    explicit Found(const Shape& given, double tolerance = defaultTolerance) : shape(given), n(given.count()) {
        images.resize(maxSymOps * given.positions.size());
        unique.resize(n);
        atomMap.resize(n);
        // The fourth byte stays 0 and ends the name; the routines are told a length of 3, in the
        // trailing argument that Fortran uses for text.
        std::array<char, 4> group = {'?', '?', '?'};
        const int32_t one = 1;
        symtry_(&n, given.elements.data(), asConstDoubles(given.positions).data(), group.data(), &axisOrder, coords(),
                &rotation.x.x, &order, images.data(), matrices(), &tolerance, &one, &flag, 3);
        // Has to follow symtry_, whose order, group, axis order and images it takes as input.
        mmnumdof_(&n, &order, group.data(), &axisOrder, &dof, &nUnique, unique.data(), images.data(), atomMap.data(),
                  &status, 3);
        name = group.data();
        ops.resize(order);
    }

    double* coords() { return asDoubles(shape.positions).data(); }
    double* matrices() { return reinterpret_cast<double*>(ops.data()); }
    // Each atom has a block of maxSymOps entries, however few are in use, and the entries count
    // atoms from 1: a stored 3 is index 2 here.
    int image(int atom, int k) const { return images[maxSymOps * atom + k] - 1; }

    bool has(const Mat3& matrix) const {
        return std::ranges::any_of(ops, [&](const Mat3& op) { return distance(op, matrix) < 1e-12; });
    }

    double asymmetry() const {
        double worst = 0;
        for (int k = 0; k < order; ++k) {
            for (int a = 0; a < n; ++a) {
                // An operation that carries an atom onto another element is no symmetry at all, so
                // it reports 1, far above the limits the tests set.
                if (shape.elements[image(a, k)] != shape.elements[a]) return 1;
                worst = std::max(worst, pointDistance(ops[k] * shape.positions[a], shape.positions[image(a, k)]));
            }
        }
        return worst;
    }

    /// The totally symmetric vibrations, by the reduction formula of character theory.
    int symmetricVibrations() const {
        // Each operation contributes its character for the vibrations: all motions give unmoved *
        // trace, from which translation takes trace and rotation takes determinant * trace. For
        // water the identity gives (3 - 1 - 1) * 3 = 3, the half turn (1 - 1 - 1) * -1 = 1, and
        // the two mirrors 3 and 1. The sum 8 over 4 operations leaves 2. For linear molecules the
        // count can be wrong, because the turn about their axis is subtracted although it moves no
        // atom.
        double sum = 0;
        for (int k = 0; k < order; ++k) {
            int unmoved = 0;
            for (int a = 0; a < n; ++a) unmoved += image(a, k) == a ? 1 : 0;
            sum += (unmoved - 1 - determinant(ops[k])) * trace(ops[k]);
        }
        return static_cast<int>(std::lround(sum / order));
    }
};

/// What every answer must satisfy, whichever group it names.
void expectSound(const Found& found, const Shape& given, double tolerance) {
    // These must stop the function, because after a failure there may be no first operation to
    // look at below.
    ASSERT_EQ(found.flag, 0);
    ASSERT_EQ(found.status, 0);
    ASSERT_LE(found.order, maxSymOps);
    EXPECT_EQ(distance(found.ops[0], identity), 0);
    // Starts below zero because the loops also compare each operation with itself: four distinct
    // ones give -4 + 4 = 0, and a duplicate pair adds 2.
    int missing = 0, repeated = -found.order;
    for (const Mat3& g : found.ops) {
        for (const Mat3& h : found.ops) {
            // The transpose of an orthogonal matrix is its inverse, and a finite set that holds g
            // times the inverse of h for all pairs is a group. One test thus covers products and
            // inverses.
            missing += found.has(g * transposed(h)) ? 0 : 1;
            repeated += distance(g, h) < 1e-6 ? 1 : 0;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_LT(found.asymmetry(), 1e-11);
    EXPECT_LT(distance(found.rotation * transposed(found.rotation), identity), 1e-13);
    // A frame with a reflection in it would turn a chiral molecule into its mirror image.
    EXPECT_GT(determinant(found.rotation), 0);
    // Turns the aligned atoms back and allows each the tolerance, plus a little for rounding. No
    // shift is undone, so the shapes must be centred beforehand.
    EXPECT_LE(largestMove(given.positions, found.shape.positions, found.rotation), tolerance + 1e-12);
}

struct Case {
    std::string name;
    // The order counts the operations that are listed, which can be fewer than the full group has.
    int axisOrder, order;
    Shape shape;
    std::vector<Mat3> aligned = {};  ///< Operations that the standard orientation must show.
};

std::vector<Case> smallGroups() {
    std::vector<Case> cases = {
        {"C1 ", 1, 1, general({})},
        {"CS ", 1, 2, general({vertical}), {horizontal}},
        {"CS ", 1, 2, orbits({}, {{1, 0, 0}, {0, 2, 0}, {}}), {horizontal}},
        {"CI ", 1, 2, general({inversion})},
        {"T  ", 3, 12, general({flip, cycle}), {flip, cycle}},
        {"TD ", 3, 24, general({flip, cycle, mirror({1, -1, 0})}), {flip, cycle}},
        {"TH ", 3, 24, general({flip, cycle, inversion}), {horizontal, cycle}},
        {"O  ", 4, 24, general({turn(4), cycle}), {turn(4), cycle}},
        {"OH ", 4, 48, general({turn(4), cycle, inversion}), {turn(4), cycle}},
        {"OH ", 4, 48, orbits({turn(4), cycle}, {{}, {1.56, 0, 0}})},
        {"OH ", 4, 48, orbits({turn(4), cycle}, {{0.78, 0.78, 0.78}, {1.41, 1.41, 1.41}})},
        {"TD ", 3, 24, methane()},
        {"CNV", 2, 4, water(), {vertical}},
        {"CNV", 3, 6, ammonia()},
        {"DNH", 6, 24, benzene()},
        {"DND", 2, 8, orbits({turn(4) * horizontal, flip}, {{}, {0, 0, 1.3}, {0.66, 0.66, 1.87}})},
        {"CNH", 2, 4, orbits({inversion}, {{0.6, 0.3, 0}, {2.1, -0.5, 0}, {0.6, 1.4, 0}})},
        // A spherical top by accident.
        {"DNH", 2, 8, orbits({inversion}, {{1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1.5}}), {horizontal, vertical}},
        // Long, and only just not linear.
        {"CNH", 2, 4, orbits({inversion}, {{0.05, 0, 1}, {-0.05, 0, 4}, {0.02, 0, 12}})},
    };
    // At 12 the DND and DNH groups reach 48 operations, as many as OH.
    for (const int n : {2, 3, 4, 5, 6, 8, 12}) {
        cases.push_back({"CN ", n, n, general({turn(n)}), {turn(n)}});
        cases.push_back({"CNV", n, 2 * n, general({turn(n), vertical}), {turn(n)}});
        cases.push_back({"CNH", n, 2 * n, general({turn(n), horizontal}), {turn(n), horizontal}});
        // A turn combined with the horizontal mirror: for n = 2 the quarter turn yields the four
        // operations of S4, whose square is the plain half turn. That is why the axis order here
        // is 2 * n.
        cases.push_back({"SN ", 2 * n, 2 * n, general({turn(2 * n) * horizontal}), {turn(2 * n) * horizontal}});
        cases.push_back({"DN ", n, 2 * n, general({turn(n), flip}), {turn(n)}});
        cases.push_back({"DND", n, 4 * n, general({turn(2 * n) * horizontal, flip}), {turn(2 * n) * horizontal}});
        cases.push_back({"DNH", n, 4 * n, general({turn(n), flip, horizontal}), {turn(n), horizontal}});
    }
    return cases;
}

std::vector<Case> largeGroups() {
    // Here the listed operations are a subgroup. IH has 120 operations but lists 24, and a ring of
    // 18 has 72 but lists the 24 that belong to a six-fold axis. Rings of 13 and 53 have no
    // smaller axis to fall back on and list 4. Linear molecules and the lone atom have endless
    // groups, of which a few operations stand for the rest.
    return {
        {"IH ", 5, 24, buckminsterfullerene(), {horizontal, cycle}},
        {"IH ", 5, 24, orbits({flip, cycle, fivefold}, {{}, {0, 1, golden}})},
        {"I  ", 5, 12, orbits({flip, cycle, fivefold}, {{3.1, 0.7, 1.3}}), {flip, cycle}},
        {"DNH", 13, 4, ring(13), {horizontal}},
        {"DNH", 18, 24, ring(18), {horizontal, turn(6)}},
        {"DNH", 53, 4, ring(53), {horizontal}},
        {"CIV", 2, 4, orbits({}, {{0, 0, -1.06}, {}, {0, 0, 1.16}}), {turn(2)}},
        {"DiH", 3, 6, carbonDioxide(), {turn(3), inversion}},
        {"DiH", 3, 6, orbits({inversion}, {{0.37, 0, 0}})},
        {"KH ", 2, 8, orbits({}, {{}}), {inversion}},
    };
}

void expectRecognised(const Case& expected, const Shape& given) {
    SCOPED_TRACE(expected.name + std::to_string(expected.axisOrder) + ", atoms: " + std::to_string(given.count()));
    const Found found(given);
    expectSound(found, given, defaultTolerance);
    EXPECT_EQ(found.name, expected.name);
    EXPECT_EQ(found.axisOrder, expected.axisOrder);
    EXPECT_EQ(found.order, expected.order);
    for (const Mat3& matrix : expected.aligned) EXPECT_TRUE(found.has(matrix));

    // The first answer is exactly symmetric and already aligned, so a much tighter tolerance must
    // find the same group, and the second rotation must be the identity to the last bit.
    const Found again(found.shape, 1e-5);
    EXPECT_EQ(again.name, found.name);
    EXPECT_EQ(again.order, found.order);
    EXPECT_EQ(distance(again.rotation, identity), 0);
}

TEST(PointGroups, AreFoundInAnyOrientationAndAtomOrderAndThenStayPut) {
    Chance chance;
    for (const auto& cases : {smallGroups(), largeGroups()}) {
        for (const Case& expected : cases) {
            expectRecognised(expected, expected.shape);
            // The larger noise moves an atom by at most half the default tolerance, so the full
            // group must still be found.
            for (const double noise : {0.0, 0.004}) expectRecognised(expected, chance.disguised(expected.shape, noise));
        }
    }
}

TEST(PointGroups, NearTheToleranceAreStillExactGroups) {
    Chance chance;
    std::set<std::string> names;
    for (const Shape& shape : {water(), methane(), benzene(), carbonDioxide(), ring(14), buckminsterfullerene()}) {
        // Runs from just below the tolerance to well beyond it, where a subgroup may be the right
        // answer; so the result must be sound, but no particular name is asked for.
        for (double noise = 0.007; noise < 0.03; noise *= 1.2) {
            const Shape given = chance.disguised(shape, noise);
            const Found found(given);
            expectSound(found, given, defaultTolerance);
            names.insert(found.name);
        }
    }
    // The undistorted shapes have just five names between them, since benzene and the ring share
    // DNH, so more than seven need subgroups.
    EXPECT_GT(names.size(), 7U) << "the noise should produce many subgroups";
}

TEST(PointGroups, ToleranceBoundsTheMoveOfAnAtom) {
    Shape shape = benzene();
    // Lifts one carbon out of the ring plane. The looser tolerance flattens it again, while the
    // tighter one keeps the mirror plane through that atom and the axis.
    shape.positions[0].z += 0.012;
    EXPECT_EQ(Found(shape, 0.013).order, 24);
    EXPECT_EQ(Found(shape, 0.005).name, "CS ");
}

TEST(PointGroups, LeaveAnAsymmetricOrStandardMoleculeAsItLies) {
    Chance chance;
    const Shape asymmetric = chance.disguised(general({}), 0);
    EXPECT_EQ(Found(asymmetric).shape.positions, asymmetric.positions);

    Shape rounded = ammonia();
    // Rounding to four decimals breaks the three-fold symmetry slightly, and yet the frame must
    // not turn at all.
    for (double& value : asDoubles(rounded.positions)) value = std::round(value * 1e4) / 1e4;
    EXPECT_EQ(distance(Found(rounded).rotation, identity), 0);
}

TEST(PointGroups, PutSpecialAtomsExactlyOnAxesAndPlanes) {
    Chance chance;
    const auto zeros = [&](const Shape& shape) {
        Found found(chance.disguised(shape, 0.002));
        return std::ranges::count(asDoubles(found.shape.positions), 0.0);
    };
    // The oxygen on the axis has two zeros and each hydrogen in the plane has one. A remainder
    // such as 1e-17 would not count. Likewise in benzene, twelve atoms lie in the plane and four
    // of them also on an axis.
    EXPECT_EQ(zeros(water()), 2 + 2 * 1);
    EXPECT_EQ(zeros(ammonia()), 2 + 1);
    EXPECT_EQ(zeros(benzene()), 12 + 4);
    EXPECT_EQ(zeros(carbonDioxide()), 3 + 2 * 2);
}

TEST(PointGroups, FailCleanlyOnNumbersThatAreNoCoordinates) {
    // The last value is finite, but its square overflows to infinity.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, 1e200}) {
        Shape shape = methane();
        shape.positions[2].y = bad;
        const Found found(shape);
        EXPECT_EQ(found.name, "");
        EXPECT_NE(found.flag, 0);
        EXPECT_NE(found.status, 0);
        EXPECT_EQ(distance(found.rotation, identity), 0);
        // Compares an atom that was not spoiled, as NaN is unequal even to itself.
        EXPECT_EQ(found.shape.positions[1], shape.positions[1]);
    }
    EXPECT_EQ(Found(Shape{}).name, "");
}

TEST(PointGroups, SurviveCoincidentAtomsAndAnyTolerance) {
    Chance chance;
    for (int trial = 0; trial < 1500; ++trial) {
        const double spacing = std::pow(10, chance.between(-3, 1));
        const double tolerance = std::pow(10, chance.between(-4, 1));
        Shape lattice;
        for (int atom = 0; atom <= trial % 7; ++atom) {
            const Vec3 v = 1.2 * chance.direction();
            // A vector of length 1.2 rounds to components of -1, 0 or 1, so atoms often share a
            // place; spacing and tolerance are drawn apart, and the tolerance may exceed the whole
            // molecule.
            lattice.positions.push_back(spacing * Vec3{std::round(v.x), std::round(v.y), std::round(v.z)});
            lattice.elements.push_back(trial % 2 == 0 ? 1 : atom % 2);
        }
        // The noise is 0, half the tolerance or all of it, in turn.
        const Shape given = chance.disguised(lattice, trial % 3 * tolerance / 2);
        SCOPED_TRACE(trial);
        expectSound(Found(given, tolerance), given, tolerance);
    }
}

TEST(UniqueAtoms, CarryTheTotallySymmetricVibrations) {
    for (const Case& expected : smallGroups()) {
        const Found found(expected.shape);
        EXPECT_EQ(found.dof, found.symmetricVibrations()) << expected.name << expected.axisOrder;
        ASSERT_EQ(found.nUnique, expected.shape.elements.back());  // one element per orbit
        // Elements number the seeds from 1, so they also number the orbits: in benzene the six
        // carbons must all map to the first unique atom, and the hydrogens to the second.
        for (int a = 0; a < found.n; ++a) EXPECT_EQ(found.atomMap[a], found.unique[expected.shape.elements[a] - 1]);
    }
    // Given as a number because the formula fails here: identity and inversion give 3 and -3, the
    // others have trace 0, and the symmetric stretch would be lost.
    EXPECT_EQ(Found(carbonDioxide()).dof, 1);
    EXPECT_EQ(Found(orbits({}, {{0, 0, -1.06}, {}, {0, 0, 1.16}})).dof, 2);
}

TEST(Tidying, RestoresExactSymmetryNearby) {
    Chance chance;
    Found found(methane());
    const Shape exact = found.shape;
    for (Vec3& position : found.shape.positions) position += 0.003 * chance.direction();
    tidysym_(&found.n, &found.nUnique, found.unique.data(), &found.order, found.images.data(), found.matrices(),
             found.atomMap.data(), found.coords(), &defaultTolerance);
    EXPECT_LT(found.asymmetry(), 1e-14);
    // The mean of several displacements of 0.003 is shorter than that unless they all agree.
    EXPECT_LT(largestMove(exact.positions, found.shape.positions), 0.003);
}

TEST(ForceConstants, KeepWhatTheSiteAllowsAndLoseTheRest) {
    Found found(ammonia());
    // Couples x with z. The three-fold axis forbids this, as the x directions turned by 0, 120 and
    // 240 degrees add up to zero.
    const Mat3 forbidden = outer({1, 0, 0}, {0, 0, 1});
    std::vector<Mat3> springs, row;
    for (const Vec3 position : found.shape.positions) {
        const Vec3 bond = position - found.shape.positions[0];
        // Turns along with its bond, so averaging over the group must leave it unchanged.
        springs.push_back(outer(bond, bond));
        row.push_back(springs.back() + forbidden);
    }
    const int32_t nitrogen = 1;
    forcesym_(&found.n, &found.order, found.images.data(), found.matrices(), &nitrogen,
              reinterpret_cast<double*>(row.data()), &found.status);
    EXPECT_EQ(found.status, 0);
    for (int a = 0; a < found.n; ++a) EXPECT_LT(distance(row[a], springs[a]), 1e-14);
}

TEST(GroupNames, BecomePrintableWithinFourBytes) {
    // A two-digit axis fits where no letter follows, as in C12; D12h would leave no byte for the
    // terminating null, so the digits become n. A name that is already printable passes through
    // unchanged.
    const std::tuple<const char*, int, const char*> names[] = {
        {"CNV", 2, "C2v"},  {"DNH", 6, "D6h"},  {"DND", 3, "D3d"},   {"CN ", 3, "C3 "}, {"SN ", 4, "S4 "},
        {"CN ", 12, "C12"}, {"DNH", 12, "Dnh"}, {"CN ", 100, "Cn "}, {"CS ", 1, "Cs "}, {"C1 ", 1, "C1 "},
        {"OH ", 4, "Oh "},  {"IH ", 5, "Ih "},  {"T  ", 3, "T  "},   {"CIV", 2, "C*v"}, {"DiH", 3, "D*h"},
        {"C2v", 2, "C2v"},  {"", 0, ""}};
    for (const auto& [name, axisOrder, printable] : names) EXPECT_EQ(pretty(name, axisOrder), printable);
}

/// Runs passes as the run driver does, and gives the last name.
std::string searchRepeatedly(Shape& shape) {
    // Both names outlive a pass, so that the next one can be checked against what the last one
    // promised.
    std::array<char, 4> name{}, newName{};
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<Vec3> moved(shape.positions.size());
        int32_t ops = 0, unique = 0, dof = 0, newOps = 0, newUnique = 0, newDof = 0;
        double average = 0, largest = 0;
        const auto previous = newName;
        const bool improved = 0 != symsearch_(shape.count(), shape.elements.data(), asDoubles(shape.positions).data(),
                                              name.data(), &ops, &unique, &dof, asDoubles(moved).data(), newName.data(),
                                              &newOps, &newUnique, &newDof, &average, &largest);
        // The group found for the moved atoms must be the one that the previous pass announced for
        // them.
        EXPECT_TRUE(pass == 0 || name == previous);
        // Measured without turning anything back, so the new coordinates must lie in the frame of
        // the old ones.
        EXPECT_NEAR(largest, largestMove(shape.positions, moved), 1e-12);
        EXPECT_LE(average, largest + 1e-12);
        if (!improved) break;
        EXPECT_LE(newDof, dof);
        shape.positions = moved;
    }
    return newName.data();
}

TEST(SymmetrySearch, RecoversADistortedGroupWithoutLeavingTheFrame) {
    const std::pair<Shape, const char*> cases[] = {{water(), "C2v"},
                                                   {ammonia(), "C3v"},
                                                   {methane(), "Td "},
                                                   {benzene(), "D6h"},
                                                   {carbonDioxide(), "D*h"},
                                                   {general({}), "C1 "},
                                                   {buckminsterfullerene(), "Ih "}};
    Chance chance;
    for (const auto& [shape, name] : cases) {
        // Ten times the default tolerance, so a single search at that tolerance need not see the
        // full group.
        Shape distorted = chance.disguised(shape, 0.08);
        // Moves the molecule about 14 units off the origin; a result that was centred or turned
        // would break the limit on the move below.
        for (Vec3& position : distorted.positions) position += {5, -7, 11};
        Shape improved = distorted;
        EXPECT_EQ(searchRepeatedly(improved), name);
        EXPECT_LT(largestMove(distorted.positions, improved.positions), 0.16) << name;
    }
}

}  // namespace
}  // namespace qlmin::shapes
