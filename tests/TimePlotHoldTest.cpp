// A time plot that fails waits for the user: it is not started again, with a
// new error, on every idle call, but runs again once a control is operated.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Replay.h"
#include "common/Application.h"
#include "support/ReplayRun.h"

namespace {

// Open loop, the spring at its end, no mass: a time plot this wide fails
// with "Invalid floating point operation." far to the right.
constexpr int WideClient = 21225;
const char* const FailingPlot = "slider Spring 500\nclick Button3\n";
const std::string PlotError = "error \"Invalid floating point operation.\"";

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(TimePlotHold, AFailedPlotIsShownOnceAndTheLoopSleeps)
{
    const TReplayResult r = Replay(std::string(FailingPlot) + "idle\nidle\nidle\nidle\n", WideClient, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Count(r.Out, PlotError), 1u);
    EXPECT_EQ(Count(r.Out, "\nfill 250 0 "), 1u) << "the plot was started again";

    std::ostringstream out;
    TReplaySession session(WideClient, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, std::string(FailingPlot) + "idle\n"), "");
    // The idle handler has nothing to do: the platform may sleep.
    EXPECT_TRUE(Application->DoIdle());
}

struct Operation {
    const char* Name;
    const char* Line;
    bool RunsAgain;
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.Name; }

class TimePlotHoldRelease : public ::testing::TestWithParam<Operation> {};

TEST_P(TimePlotHoldRelease, OnlyAUserOperationWithAHandlerStartsThePlotAgain)
{
    const Operation& op = GetParam();
    std::ostringstream out;
    TReplaySession session(WideClient, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, std::string(FailingPlot) + "idle\nidle\n"), "");
    ASSERT_EQ(Count(out.str(), PlotError), 1u);
    ASSERT_EQ(session.Execute(op.Line), "");
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(out.str().find("fill 250 0 ") != std::string::npos, op.RunsAgain) << out.str().substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Replay, TimePlotHoldRelease,
    ::testing::Values(
        // A track bar operated, also to where it already is.
        Operation{"SliderAtItsPosition", "slider Damp 0", true},
        Operation{"ReferenceSlider", "slider Stepreference 20", true},
        Operation{"ControlButton", "click Button3", true},
        // A read-out has no handler: nothing happens.
        Operation{"ReadoutButton", "click Button5", false},
        Operation{"CommentLine", "# just looking", false}),
    [](const ::testing::TestParamInfo<Operation>& info) { return info.param.Name; });

TEST(TimePlotHold, ARunAfterTheReleaseFailsOnceMore)
{
    // Still open loop: the released plot fails again, and waits again.
    const TReplayResult r =
        Replay(std::string(FailingPlot) + "idle\nidle\nslider Gain3 20\nidle\nidle\nidle\n", WideClient, 600);
    EXPECT_EQ(Count(r.Out, PlotError), 2u);
    EXPECT_EQ(Count(r.Out, "\nfill 250 0 "), 2u);
}

} // namespace
