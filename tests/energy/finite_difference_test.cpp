// Gradients against central differences of the energy, and second derivatives against those of the gradient: for every
// valence kernel alone, and for whole molecules over their optimisation variables.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "common/fixtures.h"
#include "energy/calc_eg.h"
#include "energy/crd_map.h"
#include "energy/hessian_pattern.h"
#include "energy/hessian_product.h"
#include "forcefield/constraints.h"
#include "kernel_rig.h"

namespace qlmin::test {
namespace {

using Vectors = std::vector<Vec3>;

/// How much of the Hessian is stored. Pairs outside the pattern keep only their diagonal blocks.
enum class Stored { Whole, DiagonalBlocks, Nothing };

// Lets the same checks run on a single kernel and on a whole molecule. The two functions share
// state: hessianTimes reads what evaluate left behind, so an evaluation at Derivatives::Second has
// to come first.
struct Surface {
    /// The energy; from the first level on it also fills the gradient.
    std::function<double(const Vectors& x, Derivatives level, Vectors& gradient)> evaluate;
    /// The second derivatives of the last evaluation that formed them, times a direction.
    std::function<Vectors(const Vectors& direction)> hessianTimes;
};

// Each pair of atoms is stored once, so a block serves twice: as it stands for row a, and
// transposed, by multiplying from the left, for row b. The first place of a row is skipped because
// the diagonal comes from totalDiagonalBlock.
Vectors product(const SparseHessian& hessian, const Vectors& v) {
    Vectors result(v.size());
    for (int a = 0; a < std::ssize(v); ++a) {
        result[a] += hessian.totalDiagonalBlock(a) * v[a];
        for (int place = hessian.hessRowStart[a] + 1; place < hessian.hessRowStart[a + 1]; ++place) {
            const int b = hessian.hessColumns[place];
            result[a] += hessian.hessValues[place] * v[b];
            result[b] += v[a] * hessian.hessValues[place];
        }
    }
    return result;
}

// Returns the entry of largest magnitude with its sign, so {2, -3} gives -3. Callers that want a
// size must take the absolute value, and the list must not be empty.
double largest(const Vectors& vectors) {
    return std::ranges::max(asConstDoubles(vectors), {}, [](double value) { return std::abs(value); });
}

/// Differentiates along one coordinate; `column` is what the Hessian says of it.
void expectColumn(const Surface& surface, const Vectors& x, int atom, int axis, double slope, const Vectors& column,
                  Stored stored) {
    constexpr double step = 1e-5;
    Vectors ahead = x, behind = x, gradientAhead(x.size()), gradientBehind(x.size());
    ahead[atom][axis] += step;
    behind[atom][axis] -= step;
    // Both evaluations also fill their gradients, so the same two points serve for the slope here
    // and for the second derivatives below.
    const double rise = surface.evaluate(ahead, Derivatives::First, gradientAhead) -
                        surface.evaluate(behind, Derivatives::First, gradientBehind);
    // Rounding and the error of the step grow with the stiffness, so the tolerances grow with the
    // largest entry of the column.
    const double scale = 1 + std::abs(largest(column));
    // A failed assertion only leaves this function; the loop in expectExactDerivatives stops
    // because it asks for fatal failures.
    ASSERT_NEAR(slope, rise / (2 * step), 1e-6 + 1e-9 * scale);

    for (int other = 0; other < std::ssize(x) && stored != Stored::Nothing; ++other) {
        // With only diagonal blocks stored, the gradient of any other atom may change in a way
        // that the Hessian does not hold.
        if (stored == Stored::DiagonalBlocks && other != atom) continue;
        const Vec3 difference = (gradientAhead[other] - gradientBehind[other]) / (2 * step);
        ASSERT_LT(pointDistance(column[other], difference), 1e-6 + 1e-8 * scale) << "against atom " << other;
    }
}

// Checks first that the energy is the same whichever derivatives are asked for, then each
// coordinate's slope and Hessian column. The evaluation at the second level comes last because its
// gradient and Hessian are the ones put to the test.
void expectExactDerivatives(const Surface& surface, const Vectors& x, Stored stored = Stored::Whole) {
    Vectors gradient(x.size());
    const double energy = surface.evaluate(x, Derivatives::None, gradient);
    EXPECT_NEAR(surface.evaluate(x, Derivatives::First, gradient), energy, 1e-9);
    EXPECT_NEAR(surface.evaluate(x, Derivatives::Second, gradient), energy, 1e-9);

    // All columns are taken before any differencing, since expectColumn evaluates the surface at
    // other points.
    std::vector<Vectors> columns;
    for (int c = 0; c < 3 * std::ssize(x); ++c) {
        Vectors direction(x.size());
        // Coordinate 7, for example, is axis 1 of atom 2. The product with this unit vector is one
        // column of the Hessian.
        direction[c / 3][c % 3] = 1;
        columns.push_back(surface.hessianTimes(direction));
    }
    // The value returned by largest serves as a truth value here, so one nonzero entry is enough.
    // A Hessian of zeros would otherwise pass for a term that never acts.
    EXPECT_TRUE(std::ranges::any_of(columns, largest)) << "nothing is being tested";
    for (int c = 0; c < 3 * std::ssize(x) && !testing::Test::HasFatalFailure(); ++c) {
        SCOPED_TRACE(testing::Message() << "atom " << c / 3 << ", axis " << c % 3);
        expectColumn(surface, x, c / 3, c % 3, gradient[c / 3][c % 3], columns[c], stored);
    }
}

// GoogleTest builds test names from these, so each must be unique in its table and made of
// letters, digits and underscores only.
const auto caseName = [](const auto& row) { return std::string(row.param.name); };

// ---- One kernel at a time -------------------------------------------------------------------------------------------

const Vectors skewAtoms{{1.2, 0.3, -0.4},  {0.1, -0.1, 0.05}, {-0.3, 0.2, 1.45}, {0.4, 1.3, 1.9},
                        {-1.1, -0.9, 0.3}, {-1.4, 0.6, -0.7}, {0.2, -1.5, -0.9}};

// The bonds along the first four atoms, switched off: they only fill the cache.
const CountedVector<BondTerm> chain{{0, 1, 0, 1.1}, {1, 2, 0, 1.6}, {2, 3, 0, 1.3}, {1, 4, 0, 1.4}};
// The last two numbers are places in `chain`: bond 0 joins atoms 0 and 1, bond 1 joins 1 and 2.
// Changing the order of the chain would break these terms.
constexpr Angle bonded{0, 1, 2, 0, 1};
// Atoms 3 and 1 share no bond in the chain, so noBond stands in the place of that side, while the
// other side still refers to bond 1.
constexpr Angle acute{3, 1, 2, noBond, 1};
// Atom 1 is bonded to 0, 2 and 4 through the bonds 0, 1 and 3 of the chain. The term below has no
// bonds at all, so both ways of naming a side are tested.
constexpr OopTerm centre{0, 1, 2, 4, 0, 1, 3, 0.1};
constexpr OopTerm looseCentre{6, 5, 0, 3, noBond, noBond, noBond, 0.1};
constexpr Dihedral ascending{0, 1, 2, 3, 0, 1, 2};
// Runs through its atoms in falling order and without bonds, where the term above rises and uses
// bonds 0 to 2. Blocks are stored for one order of a pair only, so both directions need a test.
constexpr Dihedral descending{6, 4, 2, 0, noBond, noBond, noBond};
const CountedVector<LigandPoint> sharingPoints{{6, 3, {4, 0, 5}, 0}, {3, 2, {2, 0}, 0}};

// The default coordinates are copied from skewAtoms while the table below is being initialised, so
// skewAtoms and the chain must stay defined above that table.
struct KernelCase {
    const char* name;
    ValenceTerms terms;
    bool wilsonAngles = true;
    Vectors xyz = skewAtoms;
};

// Two rows bring coordinates of their own: three atoms in a line, and four atoms in a plane with a
// torsion of 180 degrees. There the sine of the angle is zero, and formulas that divide by it
// would fail.
const KernelCase kernelCases[] = {
    {"QuarticStretch", {.bondAtoms = {{0, 1, 5, 1.1}, {1, 2, 4, 1.7}}, .nQuarticBonds = 2}},
    {"HarmonicStretch", {.bondAtoms = {{0, 1, 5, 1.1}}}},
    {"LigandSpring", {.ligandPoints = {{3, 3, {5, 0, 4}, 9.5}}}},
    {"BendWithStretchBend", {.bondAtoms = chain, .mmffAngleAtoms = {{bonded, 1.7, 0.8, 0.3, -0.2}}}},
    {"LinearBend", {.bondAtoms = chain, .linearAngleAtoms = {{bonded, 0, 0.5, 0, 0}}}},
    {"HarmonicBend", {.bondAtoms = chain, .angleAtoms = {{bonded, 1.7, 0.8}, {acute, 1.9, -0.3}}}},
    {"HarmonicBendAtRestInALine",
     {.angleAtoms = {{{0, 1, 2, noBond, noBond}, std::numbers::pi, 0.8}}},
     true,
     {{0, 0, -1.2}, {}, {0, 0, 1.1}}},
    {"CosineSeries",
     {.bondAtoms = chain, .fourierAngleAtoms = {{bonded, 0.7, 0.4, 0.3, 0.2, 1}, {acute, 0.7, 0.4, 0.3, 0.2, 1}}}},
    {"CosineSeriesToLigandPoints",
     {.bondAtoms = chain,
      .fourierAngleAtoms = {cosineWell({ligandEnd(0), 1, 2, 0, 1}, 0.7, 2),
                            cosineWell({ligandEnd(1), 1, ligandEnd(0), noBond, noBond}, 0.7, 2)},
      .ligandPoints = sharingPoints}},
    {"WilsonAngles", {.bondAtoms = chain, .oopAtoms = {centre, looseCentre}}},
    {"DistanceFromPlane", {.bondAtoms = chain, .oopAtoms = {centre, looseCentre}}, false},
    {"Torsion", {.bondAtoms = chain, .torsionAtoms = {{ascending, {1, -2, 3, 0.5}}, {descending, {-1, 2, 1, 2}}}}},
    {"TorsionInAPlane",
     {.bondAtoms = {{0, 1, 0, 1}, {1, 2, 0, 1}, {2, 3, 0, 1}}, .torsionAtoms = {{ascending, {1, -2, 3, 0.5}}}},
     true,
     {{1, 0, -0.4}, {}, {0, 0, 1.5}, {-1, 0, 1.9}}},
    {"DihedralConstraint",
     {.bondAtoms = chain, .dihedralConsAtoms = {{ascending, 0, 0.6, 0.8, 50}, {descending, 0, -0.8, -0.6, 15}}}},
};

class KernelDerivatives : public testing::TestWithParam<KernelCase> {};

// The rig keeps its own gradient and Hessian. The gradient is copied out after each evaluation,
// while the Hessian is read in place, so it must still be that of the last evaluation at the
// second level.
TEST_P(KernelDerivatives, MatchCentralDifferences) {
    KernelRig rig;
    rig.terms = GetParam().terms;
    rig.wilsonAngles = GetParam().wilsonAngles;
    const auto evaluate = [&](const Vectors& x, Derivatives level, Vectors& gradient) {
        const double energy = rig.evaluate(x, level);
        gradient = rig.gradient;
        return energy;
    };
    expectExactDerivatives({evaluate, [&](const Vectors& v) { return product(rig.hessian, v); }}, GetParam().xyz);
}

INSTANTIATE_TEST_SUITE_P(Every, KernelDerivatives, testing::ValuesIn(kernelCases), caseName);

// ---- Whole molecules ------------------------------------------------------------------------------------------------

struct MoleculeCase {
    const char* name;
    const char* molecule;
    const char* keywords = "";
    std::vector<Constraint> constraints;
    // Numbers of atoms, counted from 0, that prepare marks as frozen.
    std::vector<int> frozen;
    double box = 0;  ///< Å
    // Decides more than the expected symmetry: the input is then neither jiggled nor run with
    // NOSYMTRY and CONSTRAIN.
    bool symmetric = false;
    Stored stored = Stored::Whole;
    bool tiled = false;  ///< the pairs beyond the preconditioner's kept as tiles, as in an optimisation
};

// Butanol's heavy atoms are its first five, in a chain. Ferrocene has the iron, then each ring's point and carbons.
const std::vector<Constraint> eachKind{
    {{0, 1}, 1.6},     {{0, 3}, 3.5},      {{4, 5}, 5},         {{1, 2, 3}, 105},
    {{0, 2, 12}, 150}, {{1, 2, 3, 4}, 70}, {{5, 3, 1, 4}, -40}, {{0, 2, 4, 6}, 0, QLMIN_CONS_PLANAR}};

// The short cut-offs, such as VDW=3 with VDW2=6, bring pairs of these small molecules into the
// range where the energy is switched off, so that its derivatives are tested too.
const MoleculeCase moleculeCases[] = {
    {"Mmff94", "paracetamol"},
    {"LinearAngles", "acetonitrile"},
    {"SwitchingRegion", "paracetamol", "VDW=3 VDW2=6"},
    {"ChargeSmoothing", "paracetamol", "FARELECT=3 FARELECT2=6"},
    {.name = "FarPairs", .molecule = "hexadecanol", .stored = Stored::DiagonalBlocks},
    {.name = "PeriodicBox", .molecule = "paracetamol", .keywords = "BOXPBC", .box = 12},
    {.name = "PeriodicBoxTiled", .molecule = "paracetamol", .keywords = "BOXPBC", .box = 12, .tiled = true},
    {"Constraints", "butanol", "", eachKind},
    {"DistanceBetweenFarAtoms", "hexadecanol", "LONGVDW", {{{0, 16}, 19}}},
    {"FrozenAtoms", "butanol", "", {{{0, 4}, 4.5}}, {0, 1, 2, 3, 7}},
    {"CentredLigandPoints", "ferrocene"},
    {"CentredPointWithFrozenMembers", "ferrocene", "", {}, {2, 3}},
    {"ConstrainedLigandPoints", "ferrocene", "", {{{0, 1}, 1.7}, {{1, 0, 7}, 150}, {{2, 1, 7, 9}, 30}}},
    {"AngleAtCentredPoint", "ferrocene", "", {{{2, 1, 7}, 80}}},
    {.name = "SymmetryTd", .molecule = "methane", .symmetric = true},
    {.name = "SymmetryC3v", .molecule = "acetonitrile", .symmetric = true},
    {.name = "SymmetryD6h", .molecule = "benzene", .symmetric = true},
    {.name = "SymmetryWithLigandPoints", .molecule = "ferrocene", .symmetric = true},
    {"Sybyl", "paracetamol", "SYBYL VDW=3 VDW2=6"},
    {"SybylConstraints", "butanol", "SYBYL", eachKind},
    {"Charmm", "butane", "CHARMM PURE VDW=3 VDW2=6", {{{0, 1, 2}, 100}}},
    {"X", "paracetamol", "XONLY"},
    {"MmffUb", "paracetamol", "MMFFUB VDW=3 VDW2=6 FARELECT=3 FARELECT2=6"},
    // The model's second derivatives leave out the couplings among an atom's neighbours.
    {.name = "Sasa", .molecule = "butanol", .keywords = "SOLVENT=SASA_FG", .stored = Stored::Nothing},
};

/// Leaves the context as a stage does when it calls the minimizer, with every pair up to the far ones in the pattern.
void prepare(TestMolecule& subject, const MoleculeCase& row) {
    // The box has to be set before the run. Rows without one set it to 0 along every axis.
    std::ranges::fill(subject->boxSize, row.box);
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    FFContext& ctx = subject.context();
    // Without this check a symmetric row could pass although the symmetry was never found, and its
    // reduced variables would go untested.
    ASSERT_EQ(ctx.variables.symmetryUsed, row.symmetric);

    ctx.keyFlags |= KeyFlag::Constrain | KeyFlag::Partial;
    // The atoms are frozen before the pattern and the map of the variables are built.
    for (const int atom : row.frozen) subject->movable[atom] = Movable::Frozen;
    // Soft constraints: at full strength, the rounding of their energy would swamp the differences.
    const std::span constraints(subject->constraints, row.constraints.size());
    for (MmConstraint& constraint : constraints) constraint.forceScale = 0.1;
    ASSERT_EQ(setConstraints(ctx, constraints, subject.coordinates()), State::Success);
    ctx.hessian.Mtype = 7;
    // The tiling and the preconditioner's level must be chosen before setUpSparseHessian lays out
    // the pattern.
    ctx.hessian.productsOnly = row.tiled;
    if (row.tiled) ctx.hessian.pcgLevel = static_cast<int>(HessPairClass::Other);
    ASSERT_EQ(setUpSparseHessian(ctx), State::Success);
    int degreesOfFreedom = 0;
    ASSERT_EQ(buildCrdMap(ctx, subject.coordinates(), degreesOfFreedom), State::Success);
}

// Both functions hold the context by reference, so it must outlive the surface. They also share
// its Hessian: calcHD multiplies by what the last calcEG at the second level formed.
Surface surfaceOf(FFContext& ctx) {
    const auto evaluate = [&](const Vectors& x, Derivatives level, Vectors& gradient) {
        calcEG(ctx, x, gradient, static_cast<uint32_t>(level));
        return totalEnergy(ctx);
    };
    const auto hessianTimes = [&](const Vectors& direction) {
        Vectors result(direction.size());
        // The work space is sized by all atoms, although the direction and the result cover only
        // the variable ones.
        ProductWork work(ctx.nAtoms);
        calcHD(ctx, direction, result, work);
        return result;
    };
    return {evaluate, hessianTimes};
}

class WholeMolecule : public testing::TestWithParam<MoleculeCase> {
protected:
    void SetUp() override {
        const MoleculeCase& row = GetParam();
        // The parameter file must be in the scratch directory before the CHARMM row runs; the
        // other rows get it as well.
        job.write("jobCHARMM.cvp", sourceFile("examples/CHARMM.cvp"));
        // Jiggling would destroy the symmetry, so symmetric molecules keep their input here and
        // are moved along their variables in the test.
        const Structure input = row.symmetric ? molecule(row.molecule) : jiggled(molecule(row.molecule), 0.08, random);
        // NOOPT keeps the run from moving the atoms. The leading space separates the options from
        // the row's own keywords.
        const std::string options = row.symmetric ? " NOOPT" : " NOOPT NOSYMTRY CONSTRAIN";
        subject.emplace(input, row.keywords + options, row.constraints);
        // If an assertion fails in here, GoogleTest skips the test body, so no test works with a
        // half-prepared context.
        prepare(*subject, row);
    }

    // Members are destroyed in reverse order, so the scratch job outlives the molecule.
    ScratchJob job;
    // Each test gets a new fixture and with it the same seed, so both tests of a row see the same
    // jiggled molecule.
    std::mt19937 random{1729};
    std::optional<TestMolecule> subject;
};

TEST_P(WholeMolecule, DerivativesMatchCentralDifferences) {
    FFContext& ctx = subject->context();
    Vectors x(ctx.nAtoms);
    gatherVariables(ctx.variables, subject->coordinates(), x);
    // The vector is gathered at full length and then cut to the variable atoms. Only these are
    // differentiated, so frozen or dependent atoms do not count as coordinates.
    x.resize(ctx.variables.nVariableAtoms);
    // Away from the minimum, whose gradient of zero would prove little.
    if (GetParam().symmetric) {
        // The shift is applied to the variables and not to the Cartesian coordinates, so it stays
        // within what the symmetry leaves free.
        for (double& value : asDoubles(x)) value += std::uniform_real_distribution(-0.05, 0.05)(random);
    }
    expectExactDerivatives(surfaceOf(ctx), x, GetParam().stored);
}

TEST_P(WholeMolecule, RigidMotionLeavesTheEnergy) {
    FFContext& ctx = subject->context();
    // Works on Cartesian coordinates of all atoms and so bypasses the map of the variables, in
    // which a turned molecule need not be expressible.
    calcCartesian(ctx, subject->coordinates(), Request::Energy);
    const double before = totalEnergy(ctx);

    // A box has axes of its own, so there the molecule is only shifted.
    const Mat3 turn = GetParam().box > 0 ? scaledIdentity(1) : (1.0 / 3) * Mat3{{2, -1, 2}, {2, 2, -1}, {-1, 2, 2}};
    Vectors moved;
    // The matrix is a proper rotation with determinant 27 / 27 = 1. A reflection would not do,
    // since it changes the sign of dihedral angles and with it the energy of a constraint such as
    // the one at -40 degrees.
    for (const Vec3 position : subject->coordinates()) moved.push_back(turn * position + Vec3{7.3, -21, 4.4});
    calcCartesian(ctx, moved, Request::Energy);
    EXPECT_NEAR(totalEnergy(ctx), before, 1e-8);
}

// Every row runs both tests, under names such as
// Every/WholeMolecule.RigidMotionLeavesTheEnergy/Sasa.
INSTANTIATE_TEST_SUITE_P(Every, WholeMolecule, testing::ValuesIn(moleculeCases), caseName);

}  // namespace
}  // namespace qlmin::test
