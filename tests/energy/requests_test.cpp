/*
 * Checks which parts of an evaluation a request recomputes, and what a host program gets back
 * through the C-style entry calceg_. The fixture runs one molecule and then evaluates again and
 * again on the context that the run left behind. Energies, gradient buffers, matrix blocks and the
 * stored far model live in that context from one call to the next, so most tests first make a full
 * evaluation to set a known state and then look at what a narrower request changes. HostCall plays
 * the host: it owns the arrays that the entry fills and keeps them between calls.
 */
#include <gtest/gtest.h>

#include "direct_sum.h"
#include "forcefield/constraints.h"

namespace qlmin::test {
namespace {

/// A chain long enough to have pairs of every class.
class Requests : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests may use ctx without
        // a null check.
        ASSERT_EQ(subject.run(), 0);
        ctx = &subject.context();
        start = pointsOf(subject);
        moved = shaken(start, 0.01);
        // Without far pairs the last slot would be zero at both geometries, and new could not be
        // told from old.
        ASSERT_GT(ctx->pairs.nFarPairs(), 0);
    }

    // The components are returned by value, so a result stays as it was when later calls overwrite
    // the context.
    EnergyComponents evaluate(const Points& xyz, uint32_t request) const {
        calcCartesian(*ctx, xyz, request);
        return ctx->energy.energyComponents;
    }

    TestMolecule subject{molecule("hexadecanol"), "MMFF94 NOSYMTRY"};
    FFContext* ctx = nullptr;
    Points start, moved;
};

// Skipped slots must hold exactly the number of the last evaluation. For example, 0x401 at the
// moved geometry renews the first four slots and leaves the others at their value for the start.
TEST_F(Requests, SkippedGroupsKeepTheirLastEnergy) {
    const EnergyComponents before = evaluate(start, Request::Gradient);
    const EnergyComponents after = evaluate(moved, Request::Gradient);
    // One letter per slot from the stretch to the far electrostatics: n for new, o for old.
    const std::vector<std::pair<uint32_t, std::string>> cases{{0x301, "nooooooooooooo"},   {0x401, "nnnnoooooooooo"},
                                                              {0x12501, "nnnnooonnooooo"}, {0x2101, "nnnnnnnnnooooo"},
                                                              {0x3101, "nnnnnnnnnnnooo"},  {0x9001, "nnnnnnnnnnnnnn"}};
    for (const auto& [request, letters] : cases) {
        // Puts every slot back to the start geometry. Otherwise a slot that this request skips
        // could still hold the moved energy of the case before.
        evaluate(start, Request::Gradient);
        const EnergyComponents mixed = evaluate(moved, request);
        for (int slot = Slot::Stretch; slot <= Slot::ElectFar; ++slot) {
            EXPECT_EQ(mixed[slot], (letters[slot - 1] == 'n' ? after : before)[slot]) << request << " slot " << slot;
        }
    }
}

// The geometry stays the same, so renewed and kept contributions must add up to the full gradient
// whatever the request. A stretch written to one buffer while its old share stayed in another
// would count twice.
TEST_F(Requests, StretchesAreCountedOnceWhicheverBufferTakesThem) {
    evaluate(moved, Request::Gradient);
    const Points expected = gradientOf(*ctx);
    for (const uint32_t request : {0x101, 0x301, 0x10001, 0x1}) {
        evaluate(moved, request);
        EXPECT_LT(rmsDifference(gradientOf(*ctx), expected), 1e-12) << request;
    }
}

TEST_F(Requests, ClearedConstraintsLeaveNoEnergyOrForce) {
    const double energy = evaluate(start, Request::Gradient)[Slot::Total];
    const Points gradient = gradientOf(*ctx);
    // The flag stays set after the constraints are cleared, so the return to the first energy has
    // to come from the clearing itself.
    ctx->keyFlags |= KeyFlag::Constrain;
    const std::array constraint{MmConstraint{QLMIN_CONS_DISTANCE, {1, 5}, 3, 0}};
    ASSERT_EQ(setConstraints(*ctx, constraint, start), State::Success);
    // Shows that the constraint really acts; without this the comparisons below would hold
    // trivially.
    EXPECT_GT(evaluate(start, Request::Gradient)[Slot::Constraints], 1);
    ASSERT_EQ(clearConstraints(*ctx, start), State::Success);
    EXPECT_NEAR(evaluate(start, Request::Gradient)[Slot::Total], energy, 1e-10);
    EXPECT_LT(rmsDifference(gradientOf(*ctx), gradient), 1e-12);
}

TEST(FarModel, IsRightToSecondOrderInOneAtomsMove) {
    TestMolecule subject(waters(8, 14), "MMFF94 NOSYMTRY");
    ASSERT_EQ(subject.run(), 0);
    FFContext& ctx = subject.context();
    Points xyz = pointsOf(subject);
    calcCartesian(ctx, xyz, Request::Hessian | Request::StoreFarModel);
    // One atom moves by 0.03 in length. The error of a second-order model grows with the cube of
    // the move in the energy and with its square in the gradient, hence the wider tolerance for
    // the gradient.
    xyz[0] += {0.02, -0.01, 0.02};

    calcCartesian(ctx, xyz, Request::Hessian | Request::PatternOnly);
    const double exact = ctx.energy.energyComponents[Slot::ElectFar];
    const Vec3 exactGradient = ctx.energy.gradientBuffers[Buffer::Far][0];
    EXPECT_EQ(ctx.hessian.farDiagBlocks[0].x, Vec3{});

    calcCartesian(ctx, xyz, Request::Gradient | Request::UseFarModel);
    // The far energy must have changed by much more than the tolerance of the next line, or a
    // model that returned its reference unchanged would pass.
    EXPECT_GT(std::abs(exact - ctx.energy.farEnergyRef), 1e-4);
    EXPECT_NEAR(ctx.energy.energyComponents[Slot::ElectFar], exact, 1e-7);
    EXPECT_LT(pointDistance(ctx.energy.gradientBuffers[Buffer::Far][0], exactGradient), 1e-5);
}

struct HostCall {
    EnergyComponents energies{};
    std::vector<double> gradient, values;
    std::vector<int32_t> IA, JA;
    int32_t status = -1;

    void operator()(FFContext* ctx, const std::vector<double>& x, int32_t request) {
        // The length counts coordinates, not atoms, and goes by address like the other arguments.
        const auto n = static_cast<int32_t>(x.size());
        gradient.assign(x.size(), 0);
        calceg_(&n, x.data(), energies.data(), gradient.data(), values.data(), IA.data(), JA.data(), &request, &status,
                ctx);
    }
};

std::vector<double> flat(const Points& points) {
    return {asConstDoubles(points).begin(), asConstDoubles(points).end()};
}

TEST_F(Requests, TheExportSurvivesAHostsMistakes) {
    HostCall call;
    call(nullptr, flat(start), Request::Gradient);
    EXPECT_TRUE(std::isnan(call.energies[Slot::Total]));
    EXPECT_EQ(call.status, 0);

    CapturedOutput output;
    // The molecule has 51 atoms and so 153 coordinates. One vector is cut to 4 and the other
    // padded with zeros to 200; both must give the message and the energy of the finished run.
    for (const int n : {4, 200}) {
        std::vector<double> x = flat(start);
        x.resize(n);
        call(ctx, x, Request::Preconditioner);
        EXPECT_EQ(output.take(), "ERROR: Lost too many degrees of freedom. (153/" + std::to_string(n) + ")\n");
        EXPECT_NEAR(call.energies[Slot::Total], subject->finalEnergy, 1e-10);
    }
}

TEST_F(Requests, TheExportFillsAHostsOneBasedMatrixAndReportsClassChanges) {
    HostCall call;
    const int n = 3 * ctx->nAtoms;
    // A purely diagonal matrix in one-based compressed rows: row k starts at entry k and holds
    // column k, and the closing n + 1 points past the last entry. values[k] is then the diagonal
    // element of coordinate k; k = 4 is y of atom 1.
    for (int row = 1; row <= n; ++row) {
        call.IA.push_back(row);
        call.JA.push_back(row);
    }
    call.IA.push_back(n + 1);
    call.values.resize(n);
    call(ctx, flat(moved), Request::Preconditioner);
    EXPECT_EQ(call.status, 0);
    for (int k = 0; k < n; ++k) {
        EXPECT_DOUBLE_EQ(call.values[k], ctx->hessian.totalDiagonalBlock(k / 3)[k % 3][k % 3]);
        EXPECT_DOUBLE_EQ(call.gradient[k], ctx->energy.totalGradient(k / 3)[k % 3]);
    }

    // Stretches every distance by 30 percent, enough for pairs to change class, which the status
    // reports as 3.
    for (Vec3& point : moved) point *= 1.3;
    call(ctx, flat(moved), Request::Gradient | Request::Reclassify);
    EXPECT_EQ(call.status, 3);
}

TEST(HostEvaluation, TakesEveryAtomButTheCentredLigandPointsAfterASinglePoint) {
    TestMolecule ferrocene(molecule("ferrocene"), "MMFF94 NOSYMTRY");
    ASSERT_EQ(ferrocene.run(), QLMIN_SUCCESS);
    std::vector<double> x;
    for (int atom = 0; atom < ferrocene->nAtoms; ++atom) {
        // Points with atomic number 0 are left out, so x is shorter than three times nAtoms; the
        // 21 real atoms give the 63 values checked below.
        if (ferrocene->atomicNumbers[atom] == 0) continue;
        x.insert(x.end(), ferrocene->coords + 3 * atom, ferrocene->coords + 3 * atom + 3);
    }
    ASSERT_EQ(x.size(), 63U);

    CapturedOutput output;
    HostCall call;
    call(ferrocene.get()->ffContext, x, Request::Gradient);
    EXPECT_EQ(output.take(), "");
    EXPECT_NEAR(call.energies[Slot::Total], ferrocene->finalEnergy, 1e-9);
    // A variable out of its place would show in the slope along it: an iron, a ring carbon and a hydrogen.
    const std::vector<double> gradient = call.gradient;
    for (const int k : {0, 4, 62}) {
        constexpr double h = 1e-5;
        std::vector<double> shifted = x;
        shifted[k] = x[k] + h;
        // Each call resets and refills call.gradient, which is why the analytic gradient was
        // copied before this loop.
        call(ferrocene.get()->ffContext, shifted, Request::Energy);
        const double above = call.energies[Slot::Total];
        shifted[k] = x[k] - h;
        call(ferrocene.get()->ffContext, shifted, Request::Energy);
        EXPECT_NEAR((above - call.energies[Slot::Total]) / (2 * h), gradient[k], 1e-5 * (1 + std::abs(gradient[k])))
            << k;
    }
}

}  // namespace
}  // namespace qlmin::test
