// The continuum solvation models: formulas on a few atoms, finite differences, and measured hydration energies.
#include "energy/solvation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "common/fixtures.h"
#include "energy/calc_eg.h"
#include "energy/generalized_born.h"
#include "support/elements.h"

namespace qlmin::test {
namespace {

using std::numbers::pi;

const std::string sasa = "SOLVENT=SASA_FG";
const std::string sm5 = "SOLVENT=SM50R";
// For two distant ions without surface tension this variant gives 0, where SM50R gives their Born
// and Coulomb energy.
const std::string sm5Cheap = "SOLVENT=SM50RCHEAP";

/// A molecule after a single point, whose solvation energy alone can be evaluated at other coordinates.
class Solute {
public:
    Solute(const Structure& structure, const std::string& keywords)
        : subject_(structure, keywords + " NOOPT NOSYMTRY") {
        // A constructor cannot use the fatal ASSERT macros, so a failed run is recorded and
        // construction goes on.
        EXPECT_EQ(subject_.run(), QLMIN_SUCCESS) << structure.name;
        // A copy, so that tests can shift single coordinates while the molecule keeps its own.
        xyz.assign(subject_.coordinates().begin(), subject_.coordinates().end());
    }

    FFContext& context() const { return subject_.context(); }
    double energy() const {
        calcCartesian(context(), xyz, Request::Energy);
        return context().energy.energyComponents[Slot::Solvation];
    }
    // Returned as a copy, since the buffer belongs to the context and later evaluations reuse it.
    std::vector<Vec3> gradient() const {
        calcCartesian(context(), xyz, Request::Gradient);
        const auto& buffer = context().energy.gradientBuffers[Buffer::Solvation];
        return {buffer.begin(), buffer.end()};
    }

    std::vector<Vec3> xyz;

private:
    TestMolecule subject_;
};

/// Two atoms r apart along x, without a force field.
struct Diatomic {
    Diatomic(int first, int second, SolvationRow row, double r, bool bonded)
        : atomicNumbers{first, second}, xyz{Vec3{}, Vec3{r, 0, 0}} {
        ctx.nAtoms = 2;
        ctx.atomicNumbers = atomicNumbers;
        ctx.bondTable = BondTable(bonds.get());
        if (bonded) ctx.bondTable.addBond(0, 1, BondType::Single);
        ctx.nonbonded.solvTable.assign(2, row);
        // Only the upper triangle is stored: entry 0 is the block of atom 0, entry 1 couples atoms
        // 0 and 1, and entry 2 is the block of atom 1.
        ctx.hessian.hessRowStart = {0, 2, 3};
        ctx.hessian.hessColumns = {0, 1, 1};
    }

    double evaluate(Solvation method) {
        // Gradient and blocks start from zero, and the grid is built from the current coordinates,
        // because tests move an atom between two calls on the same pair.
        gradient = {};
        ctx.hessian.hessValues.assign(3, {});
        buildSortedGrid(ctx.grid, xyz, 5);
        const Evaluation at{xyz, Derivatives::Second, gradient, ctx.hessian};
        return method == Solvation::SasaFg ? calcSolvSasa(ctx, at) : calcSolvSM5(ctx, method, at);
    }

    std::array<int32_t, 2> atomicNumbers;
    std::array<Vec3, 2> xyz, gradient;
    // Owns the memory that the bond table in ctx points into. It is declared before ctx and is
    // therefore destroyed after it.
    std::unique_ptr<int32_t, decltype(&BondTable::release)> bonds{BondTable::allocate(2, 4, 1), &BondTable::release};
    FFContext ctx;
};

/// The area that a sphere keeps beside its like.
double areaBesideTwin(double R, double r) { return 2 * pi * R * (R + r / 2); }

// The sphere radius is R plus a probe of 1.4, so 1.6 becomes 3. Two atoms at a tension of 0.5 make
// the energy equal to the area of one sphere: 36π when they stand apart, beyond 6. At 1.5 the
// plane halfway between them cuts off a cap, which leaves 2π · 3 · 3.75 = 22.5π. A bond scales the
// lost 13.5π by 0.8875.
TEST(Solvation, SasaOfTwoAtomsIsTheirGeometricArea) {
    const SolvationRow row{.R = 1.6, .p = 1, .sigma = 0.5};
    const double whole = 4 * pi * 9;
    const auto energy = [&](double r, bool bonded) {
        return Diatomic(Element::C, Element::C, row, r, bonded).evaluate(Solvation::SasaFg);
    };
    EXPECT_NEAR(energy(6.01, false), whole, 1e-10);
    EXPECT_NEAR(energy(1.5, false), areaBesideTwin(3, 1.5), 1e-10);
    EXPECT_NEAR(whole - energy(1.5, true), 0.8875 * (whole - areaBesideTwin(3, 1.5)), 1e-10);
}

// With sigma at zero and no charges, just the tensions that depend on the neighbour are left. Both
// atoms have the same radius and so the same exposed area; the energy divided by that area is the
// sum of their tensions. No probe is added to the radius here.
TEST(Solvation, Sm5TensionsFollowTheNeighbour) {
    const SolvationRow row{.R = 1.7, .p = 1, .sigma = 0, .sigmaPrime = 0.2, .Rhat = 1.55};
    // The carbon tensions fade as exp(0.3 / (r - 2.14)) and vanish from 2.14 on. At 1.84 the
    // exponent is 0.3 / -0.3 = -1, which gives this value; at 1.27 it is -0.3 / 0.87. Pairs of two
    // carbons or two oxygens count twice, because each atom is the other's neighbour.
    const double atRhat = std::exp(-1.0);
    const struct {
        int first, second;
        double r, tensions, tolerance = 1e-9;
    } cases[] = {
        {Element::H, Element::S, 1.55, 0.2 * atRhat},
        {Element::C, Element::C, 1.84, 2 * -0.08471 * atRhat},
        {Element::C, Element::C, 1.27, 2 * (-0.08471 * std::exp(-0.3 / 0.87) - 0.05091 * atRhat)},
        {Element::C, Element::N, 1.84, 0.07899 * atRhat * atRhat},
        {Element::C, Element::N, 2.14, 0},
        {Element::O, Element::C, 1.33, 0.17164 * atRhat},
        {Element::O, Element::N, 1.5, 0.36349 * atRhat},
        {Element::O, Element::O, 3.049, 2 * 0.105, 1e-3},
        {Element::O, Element::O, 3.051, 0},
    };
    for (const auto& each : cases) {
        for (const Solvation method : {Solvation::Sm50r, Solvation::Sm50rCheap}) {
            const double energy = Diatomic(each.first, each.second, row, each.r, false).evaluate(method);
            EXPECT_NEAR(energy / areaBesideTwin(row.R, each.r), each.tensions, each.tolerance)
                << each.first << "-" << each.second << " at " << each.r;
        }
    }
}

TEST(Solvation, StaysFiniteWhereItsFormulasAreSingular) {
    const auto expectFinite = [](SolvationRow row, double r) {
        for (const Solvation method : {Solvation::SasaFg, Solvation::Sm50r, Solvation::Sm50rCheap}) {
            Diatomic pair(Element::O, Element::O, row, r, false);
            EXPECT_TRUE(std::isfinite(pair.evaluate(method))) << r;
            EXPECT_TRUE(isFinite(pair.gradient[0]) && isFinite(pair.ctx.hessian.ownBlock(0).x)) << r;
        }
    };
    // The offsets straddle 1.43 closely and also hit it, so that an exponent with a vanishing
    // denominator is met from both sides and at the point itself.
    const SolvationRow oxygen{.R = 1.52, .p = 1, .sigma = -0.2, .coulombRadius = 1.5, .charge = -1};
    for (const double offset : {-1e-3, -1e-5, -1e-12, 0.0, 1e-12, 1e-5, 1e-3})
        expectFinite(oxygen, 0.1 + 1.33 + offset);
    // At 0 the pair has no direction, and the square of 1e200 overflows to infinity; energy,
    // gradient and second derivatives must still be finite.
    for (const double r : {0.0, 1e200}) expectFinite(oxygen, r);
    expectFinite({.R = 1, .p = 4, .sigma = 1}, 1);  // the neighbour leaves a share of exactly 0
}

TEST(Solvation, DerivativesOfAPairMatchDifferencesEvenAtFirstContact) {
    // The radii 1.8 and 1.2 touch at 3.0, or at 5.8 once each sphere has its probe of 1.4. The
    // second distance of each method lies 0.0004 inside that contact, where a cap has just begun
    // to form.
    const std::pair<Solvation, double> cases[] = {{Solvation::SasaFg, 2},
                                                  {Solvation::SasaFg, 5.7996},
                                                  {Solvation::Sm50rCheap, 2},
                                                  {Solvation::Sm50rCheap, 2.9996}};
    for (const auto& [method, r] : cases) {
        Diatomic pair(Element::S, Element::Cl, {.R = 1.8, .p = 1.1, .sigma = 0.1}, r, false);
        // Unequal spheres, so that mixing up the two atoms would show.
        pair.ctx.nonbonded.solvTable[1].R = 1.2;
        const Vec3 step{1e-8, 2e-8, -1e-8};
        const double energy = pair.evaluate(method);
        // Entry 1 is the mixed block: how the gradient of atom 0 changes when atom 1 moves.
        const Vec3 predicted = pair.ctx.hessian.hessValues[1] * step;
        const Vec3 before = pair.gradient[0];
        pair.xyz[1] += step;
        // Atom 1 moves but the gradient is that of atom 0, which is equal and opposite, hence the
        // minus sign. This evaluation also renews pair.gradient for the next line.
        EXPECT_NEAR(pair.evaluate(method) - energy, -vecDot(before, step), 1e-11) << r;
        EXPECT_LT(vecLength(pair.gradient[0] - before - predicted), 1e-4 * vecLength(predicted)) << r;
    }
}

TEST(Solvation, TwoOxygensPartWithoutAStep) {
    const SolvationRow oxygen{.R = 1.52, .p = 1, .sigma = -0.2};
    const auto pairAt = [&](double r) { return Diatomic(Element::O, Element::O, oxygen, r, false); };
    const auto energyAt = [&](double r) { return pairAt(r).evaluate(Solvation::Sm50rCheap); };
    // Spheres of 1.52 touch at 3.04. Over the last 0.02 before contact the energy falls by more
    // than 5, and the slopes below, taken at both ends of that stretch and inside it, must follow
    // the fall.
    EXPECT_GT(energyAt(3.019) - energyAt(3.041), 5);
    for (const double r : {3.02, 3.027, 3.038, 3.04}) {
        constexpr double h = 1e-9;
        Diatomic pair = pairAt(r);
        pair.evaluate(Solvation::Sm50rCheap);
        // Atom 1 lies on the positive x axis, so its x gradient is the derivative with respect to
        // the distance.
        EXPECT_NEAR((energyAt(r + h) - energyAt(r - h)) / (2 * h), pair.gradient[1].x, 1e-3) << r;
    }
}

TEST(Solvation, DistantIonsFollowBornAndCoulomb) {
    Diatomic ions(Element::Na, Element::Na, {.R = 1, .coulombRadius = 2, .charge = 1}, 40, false);
    // Each unit charge has a Born energy of half its inverse radius, together 1/2, and the pair
    // adds 1/40. The sum is -332.0716 · 0.9875 · 0.525, or about -172.16.
    EXPECT_NEAR(ions.evaluate(Solvation::Sm50r), -332.0716 * (1 - 1.0 / 80) * (1 / 2.0 + 1 / 40.0), 1e-6);
    EXPECT_NEAR(ions.ctx.nonbonded.solvTable[0].bornRadius, 2, 1e-8);
    EXPECT_EQ(ions.evaluate(Solvation::Sm50rCheap), 0);
}

TEST(Solvation, BornRadiusApproachesTheIntegralOverTheSolvent) {
    // Beside its like at the distance d, a shell of radius r has the exposed fraction ((d + r)² - R²) / 4dr.
    const double R = 2, d = 1.5;
    // Antiderivative of the exposed fraction divided by r². From d + R = 3.5 outwards the shell is
    // fully exposed, and the rest of the integral is 1 / (d + R). The inverse of the total is
    // about 2.17, against 2 for a sphere on its own.
    const auto primitive = [&](double r) {
        return (std::log(r) - 2 * d / r - (d * d - R * R) / (2 * r * r)) / (4 * d);
    };
    const double exact = 1 / (primitive(d + R) - primitive(R) + 1 / (d + R));
    // The shells end two thirds of the way out, which leaves the radius somewhat too large.
    ExposedAreaScratch scratch;
    const double radius = calcBornRadius(std::array{Sphere{{}, R}, Sphere{{d, 0, 0}, R}}, 0, scratch);
    EXPECT_GT(radius, exact);
    EXPECT_LT(radius, 1.1 * exact);
}

void expectGradientMatchesCentralDifferences(const Structure& structure, const std::string& solvent, int nAtoms) {
    Solute solute(structure, solvent);
    const std::vector<Vec3> gradient = solute.gradient();
    constexpr double h = 1e-6;
    for (int n = 0; n < nAtoms; ++n) {
        // Spreads the tested atoms evenly over the molecule: four out of 50 are atoms 0, 12, 25
        // and 37. nAtoms must not exceed the number of atoms, or some would be tested twice.
        const auto atom = n * gradient.size() / nAtoms;
        for (int axis = 0; axis < 3; ++axis) {
            double& x = solute.xyz[atom][axis];
            // Shifts the coordinate and keeps its old value, which is put back exactly afterwards
            // so that no rounding builds up from one axis to the next.
            const double start = std::exchange(x, x + h);
            const double above = solute.energy();
            x = start - h;
            const double below = solute.energy();
            x = start;
            ASSERT_NEAR(gradient[atom][axis], (above - below) / (2 * h), 1e-5)
                << structure.name << ", " << solvent << ", atom " << atom;
        }
    }
}

TEST(Solvation, GradientsMatchCentralDifferences) {
    std::mt19937 random(1);
    for (const char* name : {"caffeine", "paracetamol", "acetate", "acetonitrile", "cyclopropane"}) {
        const Structure structure = jiggled(molecule(name), 0.05, random);
        for (const auto& solvent : {sasa, sm5Cheap}) {
            expectGradientMatchesCentralDifferences(structure, solvent, static_cast<int>(structure.atoms.size()));
        }
    }
}

TEST(Solvation, GradientsOfCrowdedAtomsMatchCentralDifferences) {
    SKIP_WITHOUT_VALIDATION_DATA();
    for (const auto& solvent : {sasa, sm5Cheap}) {
        for (const Structure& drug : validationMolecules("druglike.sdf")) {
            // Four atoms cost 24 energies, two for each of the three axes, besides the one
            // gradient.
            expectGradientMatchesCentralDifferences(drug, solvent, 4);
        }
        expectGradientMatchesCentralDifferences(validationMolecules("villin.sdf").front(), solvent, 6);
    }
}

TEST(Solvation, EnergyDependsNeitherOnTheGridNorOnTheOrderOfTheAtoms) {
    std::mt19937 random(2);
    for (const char* name : {"hexadecanol", "caffeine", "cyclopropane", "glycine_zwitterion"}) {
        const Structure structure = jiggled(molecule(name), 0.05, random);
        for (const auto& solvent : {sasa, sm5, sm5Cheap}) {
            // Reference energy with a grid step of 100, to be compared with the default step and a
            // fine one.
            const double inOneCell = Solute(structure, solvent + " GRID_STEP=100").energy();
            for (const char* grid : {"", " GRID_STEP=1.5"}) {
                // Each variant draws a new atom order and orientation. The sums then run in
                // another order, so the energies agree to rounding and not bit for bit.
                const Solute moved(tumbled(shuffled(structure, random), random), solvent + grid);
                EXPECT_NEAR(moved.energy(), inOneCell, 1e-8) << name << ", " << solvent << grid;
            }
        }
    }
}

TEST(Solvation, KeywordTakesEffectWhicheverMoleculeLoadedTheParameters) {
    const Structure ethanol = molecule("ethanol");
    for (const auto& solvent : {sasa, sm5, sm5Cheap}) {
        // The parameters outlive a molecule, so they are dropped to make this one load them
        // itself. The same is done before each first molecule below, which then decides what is
        // loaded.
        freeFmercks();
        const double loadedItself = Solute(ethanol, solvent).energy();
        EXPECT_LT(loadedItself, -0.1) << solvent;
        for (const auto& first : {std::string(), sasa, sm5}) {
            freeFmercks();
            singlePoint(molecule("water"), first);
            EXPECT_EQ(Solute(ethanol, solvent).energy(), loadedItself) << solvent << " after " << first;
            // Without the keyword the slot must be zero even when the molecule before had asked
            // for a solvent.
            EXPECT_EQ(Solute(ethanol, "").energy(), 0);
        }
    }
}

void expectConfirmedMinimum(const Structure& start, const std::string& solvent) {
    SCOPED_TRACE(start.name + ", " + solvent);
    TestMolecule subject(start, "OPT " + solvent);
    ASSERT_EQ(subject.run(), QLMIN_SUCCESS);
    // Evaluates the final geometry in a fresh molecule. Anything that the optimisation carried
    // along from earlier steps, such as an outdated pair list, would make the two energies differ.
    EXPECT_NEAR(subject->finalEnergy, singlePoint(subject.structure(), solvent), 1e-8);
    for (int atom = 0; atom < subject->nAtoms; ++atom) {
        ASSERT_LT(vecLength(subject.context().energy.totalGradient(atom)), 0.01);
    }
}

TEST(Solvation, OptimisationEndsAtAMinimumThatAFreshSinglePointConfirms) {
    std::mt19937 random(3);
    for (const char* name : {"hexadecanol", "paracetamol", "acetamide"}) {
        for (const auto& solvent : {sasa, sm5Cheap})
            expectConfirmedMinimum(jiggled(molecule(name), 0.05, random), solvent);
    }
}

// Many of these have their minimum where two spheres just touch.
TEST(Solvation, SmallSolutesAllConverge) {
    SKIP_WITHOUT_VALIDATION_DATA();
    for (const Structure& solute : validationMolecules("hydration.sdf")) {
        for (const auto& solvent : {sasa, sm5Cheap}) expectConfirmedMinimum(solute, solvent);
    }
}

TEST(Solvation, Sm5ReproducesMeasuredHydrationEnergies) {
    SKIP_WITHOUT_VALIDATION_DATA();
    const std::vector<Structure> solutes = validationMolecules("hydration.sdf");
    // An empty list would make the mean below a division by zero.
    ASSERT_FALSE(solutes.empty());
    for (const auto& solvent : {sm5, sm5Cheap}) {
        double error = 0;
        for (const Structure& solute : solutes) {
            // The measured value is read from the first field, so its name is checked before the
            // number is used.
            ASSERT_EQ(solute.fields.at(0).first, "hydration_kcal");
            error += std::abs(Solute(solute, solvent).energy() - std::stod(solute.fields[0].second));
        }
        error /= static_cast<double>(solutes.size());
        std::cout << solvent << ": mean error " << error << " kcal/mol\n";
        // Bounds the mean absolute error over all solutes, at the geometries of the input; a
        // single molecule may be further off.
        EXPECT_LT(error, 1.2) << solvent;
    }
}

}  // namespace
}  // namespace qlmin::test
