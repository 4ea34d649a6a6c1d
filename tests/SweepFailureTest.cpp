/*
 * Drives the program through replay sessions into frequency sweeps that cannot finish, and checks
 * the error shown, the drawing left behind and the state given back. A click on a response button
 * only selects a path and the next idle runs its sweep, so the output is cleared between the two
 * where the sweep is to be seen alone. The tests share the globals SimState, Selection,
 * DisplayMode and Running with the program, so a check depends on the commands run before it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "common/MathError.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"

namespace {

// One sweep that must fail. Name becomes part of the test's name, so it must be unique and hold
// only letters and digits.
struct FailingSweep {
    const char* Name;
    const char* Setup;   // script lines before the selection
    const char* Button;
    const char* Error;
};

class FailingSweeps : public ::testing::TestWithParam<FailingSweep> {};

TEST_P(FailingSweeps, StopWhereTheyFailAndTheProgramGoesOn)
{
    const FailingSweep& c = GetParam();
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, c.Setup), "");
    // Taken after Setup, because the sweep puts in plants of its own and has to give these values
    // back even when it fails.
    const double load = SimState.LoadMass, spring = SimState.SpringRate, damping = SimState.DampingRate;

    ASSERT_EQ(session.Execute(std::string("click ") + c.Button), "");
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    const std::string sweep = out.str();

    // The error box's text, after the first point's frame and title; no
    // point was drawn.
    EXPECT_NE(sweep.find("text 585 90 #000000 #FFFFFF px10 \"PROPORTIONAL\""), std::string::npos);
    const std::string expected = std::string("error \"") + c.Error + "\"\n";
    // With a shorter output the subtraction below would wrap around and substr would throw, hiding
    // what the sweep really printed.
    ASSERT_GE(sweep.size(), expected.size());
    EXPECT_EQ(sweep.substr(sweep.size() - expected.size()), expected);
    EXPECT_EQ(sweep.find("#FF0000 2"), std::string::npos);
    EXPECT_EQ(sweep.find("INTEGRAL\""), std::string::npos) << "row 1 was never reached";

    EXPECT_FALSE(Running);
    // A sweep that finishes ends in mode 3; still being in 2 shows that this one stopped on the
    // way.
    EXPECT_EQ(DisplayMode, 2);
    EXPECT_EQ(SimState.LoadMass, load);
    EXPECT_EQ(SimState.SpringRate, spring);
    EXPECT_EQ(SimState.DampingRate, damping);
    EXPECT_EQ(SimState.TotalMass, SimState.BaseMass + SimState.LoadMass);

    // Nothing more happens until the selected button is clicked again.
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(out.str(), "");
    // The path is still selected, so this click leaves it instead of starting another sweep, and
    // the next idle draws the time plot.
    ASSERT_EQ(session.Execute(std::string("click ") + c.Button), "");
    EXPECT_EQ(DisplayMode, 1);
    EXPECT_TRUE(Running);
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_NE(out.str().find("line 250 240 799 240 #000000 2"), std::string::npos) << "the time plot is back";
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, FailingSweeps,
    ::testing::Values(
        // No velocity gain: the force stays 0, and so does its logarithm's argument.
        FailingSweep{"ZeroVelocityGainErrorToForce", "slider Gain2 0\nidle", "ErrForce",
                     "Floating point division by zero."},
        FailingSweep{"ZeroVelocityGainTargetToPosition", "slider Gain2 0\nidle", "TargetPos",
                     "Floating point division by zero."},
        // No position gain and a mass at rest: the position never moves.
        FailingSweep{"ZeroPositionGainErrorToPosition", "slider Gain3 0\nidle", "ErrPos",
                     "Floating point division by zero."},
        // Open loop before any run: the position error is a constant 0.
        FailingSweep{"OpenLoopErrorInputIsZero", "click Button3", "ErrForce", "Floating point division by zero."}),
    [](const ::testing::TestParamInfo<FailingSweep>& info) { return info.param.Name; });

// Calls RunFrequencySweep directly, so that the exception reaches the test instead of becoming an
// error line in the output. Selection is set by hand because no response button was clicked. With
// both sums at 0 the quotient is 0 / 0, which is an invalid operation and not a division by zero.
TEST(SweepFailure, BothSumsZeroIsAnInvalidOperation)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ASSERT_EQ(session.Execute("click Button3"), ""); // open loop: neither error is ever updated
    Selection = 0;
    try {
        RunFrequencySweep(&TSimState::PosError, &TSimState::VelError);
        ADD_FAILURE() << "the sweep finished";
    } catch (const EMathError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_EQ(SimState.LoadMass, 0) << "the user's plant is given back";
}

// The gain is written into SimState only after the first idle and the click, so the time plot runs
// with the normal gain and the sweep alone meets the huge one.
TEST(SweepFailure, OverflowIsReportedBeforeAnythingIsDrawn)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ASSERT_EQ(session.Execute("idle"), "");
    ASSERT_EQ(session.Execute("click ErrForce"), "");
    SimState.VelGain = 1e300; // the force overflows within a few steps
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_NE(out.str().find("error \"Floating point overflow.\"\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("#FF0000 2"), std::string::npos);
}

// Status 0 and Button3's caption as the last line show that the failed idle did not end the
// script: the click after it was still carried out.
TEST(SweepFailure, ErrorReachesTheReplayOutputAndTheScriptGoesOn)
{
    const TReplayResult r = ReplayProgram("slider Gain2 0\nidle\nclick ErrForce\nidle\nclick Button3\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = r.Lines();
    const long error = FindLine(lines, "error \"Floating point division by zero.\"");
    ASSERT_GE(error, 0);
    EXPECT_EQ(lines.back(), "caption Button3 \"Not Controlling\"");
}

} // namespace
