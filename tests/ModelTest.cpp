/*
 * Drives the simulation through the one global SimState and reads the results back from it. Each
 * test first overwrites the whole state with the startup values and calls ResetRun, which clears
 * the motion and the target and works out the total mass, and then steps. A moving start or a
 * target therefore has to be written after ResetRun. Many checks compare doubles exactly, so even
 * a reordering of the arithmetic in the step can fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/SimState.h"

namespace {

// Spring, damping and load are not set here, and the checks count on them being zero: after
// ResetRun the mass is then 0.2 alone.
TSimState StartupState()
{
    TSimState s{};
    s.PosGain = 1.5;
    s.VelGain = 75;
    s.TimeStep = 0.0005;
    s.Controlling = true;
    return s;
}

struct ModelCase {
    const char* Name;
    // Gains, load, errors and Force set here survive ResetRun; position, velocity, acceleration
    // and Target do not.
    std::function<void(TSimState&)> Setup; // before ResetRun
    // May be 0, which checks what ResetRun alone leaves behind.
    int Steps;
    std::function<void(const TSimState&)> Check;
};

class ModelTable : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelTable, RunsAsTheModelSays)
{
    const ModelCase& c = GetParam();
    // Assigning the whole state keeps values of an earlier test from leaking in through the
    // global.
    SimState = StartupState();
    c.Setup(SimState);
    ResetRun();
    for (int i = 0; i < c.Steps; ++i)
        StepSimulation();
    c.Check(SimState);
}

// Has to equal the TimeStep in StartupState, as the checks below compute their expectations with
// it.
const double dt = 0.0005;

INSTANTIATE_TEST_SUITE_P(
    Model, ModelTable,
    ::testing::Values(
        ModelCase{"OpenLoopAtRestStaysAtRest",
                  [](TSimState& s) { s.Controlling = false; },
                  5000,
                  [](const TSimState& s) {
                      EXPECT_EQ(s.MassPosition, 0);
                      EXPECT_EQ(s.MassVelocity, 0);
                      EXPECT_EQ(s.Force, 0);
                  }},
        ModelCase{"OpenLoopKeepsTheErrorsItHad",
                  [](TSimState& s) {
                      s.Controlling = false;
                      s.PosError = 12.5;
                      s.VelError = -3.25;
                      s.Force = 40;
                  },
                  100,
                  [](const TSimState& s) {
                      // With Controlling off a step leaves both errors alone but still overwrites
                      // Force, so the 40 is gone.
                      EXPECT_EQ(s.PosError, 12.5);
                      EXPECT_EQ(s.VelError, -3.25);
                      EXPECT_EQ(s.Force, 0); // 100 x Target, and Target is 0
                  }},
        ModelCase{"FirstStepIntegratesTheCarriedForce",
                  [](TSimState& s) {
                      // The mass is 1.3 + 0.2 = 1.5, so a = 9000, and one step gives velocity 4.5
                      // and position 0.001125.
                      s.Force = 13500;
                      s.LoadMass = 1.3;
                  },
                  1,
                  [](const TSimState& s) {
                      // a = F / m, then constant acceleration over one step.
                      const double a = 13500 / 1.5;
                      EXPECT_EQ(s.MassAccel, a);
                      EXPECT_EQ(s.MassVelocity, a * dt);
                      // Multiplied in another order than in the step, so the last bits may differ;
                      // hence not EXPECT_EQ.
                      EXPECT_DOUBLE_EQ(s.MassPosition, 0.5 * 13500 / 1.5 * dt * dt);
                      // The controller then works on the new state: target 0.
                      EXPECT_EQ(s.PosError, -s.MassPosition);
                      EXPECT_EQ(s.VelError, 1.5 * s.PosError - s.MassVelocity);
                      // About -337.6 here; it moves the mass only in the next step.
                      EXPECT_EQ(s.Force, 75 * s.VelError);
                  }},
        ModelCase{"ZeroPositionGainOnlyBrakes",
                  [](TSimState& s) {
                      s.PosGain = 0;
                      s.Force = 200;
                  },
                  3,
                  [](const TSimState& s) {
                      // Force 200 on 0.2 gives velocity 0.5 after one step. From then on each step
                      // scales it by 1 - 75 x 0.0005 / 0.2 = 0.8125, so it stays positive and the
                      // force negative.
                      EXPECT_EQ(s.Force, -75 * s.MassVelocity);
                      EXPECT_EQ(s.VelError, -s.MassVelocity);
                      EXPECT_LT(s.Force, 0);
                  }},
        ModelCase{"ZeroPositionGainAtRestStaysAtZero",
                  [](TSimState& s) { s.PosGain = 0; },
                  2000,
                  [](const TSimState& s) {
                      EXPECT_EQ(s.MassPosition, 0);
                      EXPECT_EQ(s.Force, 0);
                  }},
        ModelCase{"ResetRunAddsTheBaseMassToTheLoad",
                  [](TSimState& s) {
                      s.LoadMass = 20;
                      s.MassPosition = 7;
                      s.MassVelocity = 8;
                      s.MassAccel = 9;
                      s.Target = 10;
                      s.Force = 11;
                  },
                  0,
                  [](const TSimState& s) {
                      EXPECT_EQ(s.TotalMass, 20 + 0.2);
                      EXPECT_EQ(s.BaseMass, 0.2);
                      EXPECT_EQ(s.MassPosition, 0);
                      EXPECT_EQ(s.MassVelocity, 0);
                      EXPECT_EQ(s.MassAccel, 0);
                      EXPECT_EQ(s.Target, 0);
                      EXPECT_EQ(s.Force, 11); // the force is never reset
                  }}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.Name; });

TEST(Model, SpringAndDamperActOnTheStateBeforeTheStep)
{
    SimState = StartupState();
    SimState.Controlling = false;
    SimState.SpringRate = 250;
    SimState.DampingRate = 100;
    ResetRun();
    // Written after ResetRun, which would zero position and velocity.
    SimState.MassPosition = 2;
    SimState.MassVelocity = -4;
    SimState.Force = 10;
    StepSimulation();
    // (10 - 100 x -4 - 250 x 2) / 0.2 = -90 / 0.2
    EXPECT_EQ(SimState.MassAccel, -450);
    // -4 - 450 x 0.0005
    EXPECT_EQ(SimState.MassVelocity, -4.225);
    // With the old velocity: (-225 x 0.0005 - 4) x 0.0005 + 2 = 2 - 4.1125 x 0.0005
    EXPECT_EQ(SimState.MassPosition, 1.99794375);
}

TEST(Model, ClosedLoopSettlesOnTheTarget)
{
    SimState = StartupState();
    ResetRun();
    // ResetRun zeroes the target, so it is set afterwards.
    SimState.Target = 120;
    for (int i = 0; i < 40000; ++i) // twenty seconds, thirty time constants
        StepSimulation();
    // The slowest time constant is about 1 / PosGain = 0.67 s; after thirty of them 120 x e^-30,
    // about 1e-11, is left.
    EXPECT_NEAR(SimState.MassPosition, 120, 1e-6);
    EXPECT_NEAR(SimState.MassVelocity, 0, 1e-6);
    // Looser because Force is 75 times the velocity error.
    EXPECT_NEAR(SimState.Force, 0, 1e-4);
}

TEST(Model, PositionFollowsTheWrittenOrderOfEvaluation)
{
    // ((0.5 a) dt + v) dt + x, where the textbook x + v dt + 0.5 a dt^2 ends
    // one bit away. Force 1 on the mass 0.2 gives a = 5, so the new position
    // is (0.00125 + 0.7) x 0.0005 + x0 = x0 + 0.000350625; the textbook order
    // gives the neighbouring double (0.10035062500000001 for x0 = 0.1,
    // 120.00035187499999 for force 3 and x0 = 120).
    const struct {
        double Force, Start, Position;
    } table[] = {{1, 0.1, 0.100350625}, {3, 120, 120.000351875}, {0.001, 120, 120.000350000625}};
    for (const auto& row : table) {
        SimState = StartupState();
        SimState.Controlling = false;
        ResetRun();
        SimState.MassPosition = row.Start;
        SimState.MassVelocity = 0.7;
        SimState.Force = row.Force;
        StepSimulation();
        // Has to be exact: EXPECT_DOUBLE_EQ accepts four units in the last place and would let the
        // textbook order pass.
        EXPECT_EQ(SimState.MassPosition, row.Position) << "force " << row.Force << ", start " << row.Start;
    }
}

} // namespace
