#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>
#include <string>

#include "app/DataExport.h"
#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "common/MathError.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "frequency/SweepRecord.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"

namespace {

std::vector<std::vector<std::string>> CsvCells(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitLines(text)) {
        rows.emplace_back(1);
        for (char c : line)
            if (c == ',')
                rows.back().emplace_back();
            else
                rows.back().back() += c;
    }
    return rows;
}

// The cell of a row in the column of that name.
std::string Cell(const std::vector<std::vector<std::string>>& rows, std::size_t row, const std::string& name)
{
    const auto at = std::find(rows[0].begin(), rows[0].end(), name);
    if (at == rows[0].end() || row >= rows.size())
        return "(no " + name + ")";
    return rows[row][static_cast<std::size_t>(at - rows[0].begin())];
}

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
    const double load = SimState.LoadMass, spring = SimState.SpringRate, damping = SimState.DampingRate;

    ASSERT_EQ(session.Execute(std::string("click ") + c.Button), "");
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    const std::string sweep = out.str();

    // The error box's text, after the first point's frame and title; no
    // point was drawn.
    EXPECT_NE(sweep.find("text 585 90 #000000 #FFFFFF px10 \"PROPORTIONAL\""), std::string::npos);
    const std::string expected = std::string("error \"") + c.Error + "\"\n";
    ASSERT_GE(sweep.size(), expected.size());
    EXPECT_EQ(sweep.substr(sweep.size() - expected.size()), expected);
    EXPECT_EQ(sweep.find("#FF0000 2"), std::string::npos);
    EXPECT_EQ(sweep.find("INTEGRAL\""), std::string::npos) << "row 1 was never reached";

    EXPECT_FALSE(Running);
    EXPECT_EQ(DisplayMode, 2);
    EXPECT_EQ(SimState.LoadMass, load);
    EXPECT_EQ(SimState.SpringRate, spring);
    EXPECT_EQ(SimState.DampingRate, damping);
    EXPECT_EQ(SimState.TotalMass, SimState.BaseMass + SimState.LoadMass);

    // The table is not its header alone: a row for the point that failed,
    // marked incomplete with the error, nothing measured in it.
    const auto rows = CsvCells(CurrentDataCsv());
    ASSERT_EQ(rows.size(), 2u);
    const std::string error = std::string(c.Error).substr(0, std::string(c.Error).size() - 1); // without the "."
    EXPECT_EQ(Cell(rows, 1, "Complete (1 yes)"), "0");
    EXPECT_EQ(Cell(rows, 1, "Error"), error);
    EXPECT_EQ(Cell(rows, 1, "chart"), "PROPORTIONAL");
    EXPECT_EQ(Cell(rows, 1, "point (1-13)"), "1");
    EXPECT_EQ(Cell(rows, 1, "gain: 20 log10 of the ratio (dB)"), "NaN");
    EXPECT_EQ(Cell(rows, 1, "note code (0 none)"), "7");
    EXPECT_EQ(Cell(rows, 1, "note").rfind("not measured: " + error, 0), 0u);
    const std::string text = CurrentMeasurementsText();
    EXPECT_NE(text.find("stopped: " + error), std::string::npos) << text;
    EXPECT_NE(text.find("note: not measured: " + error), std::string::npos) << text;

    // Nothing more happens until the selected button is clicked again.
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(out.str(), "");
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

// A sweep that stops after a chart keeps that chart's points and the point
// that failed, all marked incomplete with the error; a negative position
// gain gives the spring a stiffness of 250 - 3 * 75 and the damper none:
// its loop runs away within the first point.
TEST(SweepFailure, TheRecordKeepsThePointsBeforeTheFailureAndTheOneThatFailed)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ASSERT_EQ(session.Execute("idle"), "");
    ASSERT_EQ(session.Execute("click TargetPos"), "");
    SimState.PosGain = -3;
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_NE(out.str().find("error \"Floating point overflow.\"\n"), std::string::npos);
    ASSERT_EQ(SweepRecord.Points.size(), 14u);
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(SweepRecord.Points[static_cast<std::size_t>(i)].Measured) << i;
    const TSweepPoint& failed = SweepRecord.Points.back();
    EXPECT_FALSE(failed.Measured);
    EXPECT_EQ(failed.Chart, 1);
    EXPECT_EQ(failed.Index, 1);

    const auto rows = CsvCells(CurrentDataCsv());
    ASSERT_EQ(rows.size(), 15u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(Cell(rows, i, "Complete (1 yes)"), "0") << i;
        EXPECT_EQ(Cell(rows, i, "Error"), "Floating point overflow") << i;
        EXPECT_EQ(Cell(rows, i, "gain: 20 log10 of the ratio (dB)") == "NaN", i == 14) << i;
    }
    EXPECT_EQ(Cell(rows, 14, "chart"), "INTEGRAL");
    EXPECT_EQ(Cell(rows, 14, "note"),
              "not measured: Floating point overflow / no steady state: the loop is unstable (a pole right of the axis) / "
              "the simulated output grows");
    const std::string text = CurrentMeasurementsText();
    EXPECT_NE(text.find("stopped: Floating point overflow\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDamper (INTEGRAL): "), std::string::npos) << text;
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
