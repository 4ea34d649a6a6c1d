// Every corner of the parameter sliders: the time plot, and a subset of
// corners for the three sweeps.
#include <gtest/gtest.h>

#include <string>

#include "app/ControlTable.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "support/CheckedSession.h"
#include "support/ReplayRun.h"

namespace {

// The five parameter sliders: the rows with a parameter.
constexpr int ParameterSliders = 5;
// CornerScript uses the slider's index as its bit number, so the parameter rows must come first. A
// row added to the table stops the build here instead of going untested.
static_assert(SliderRowCount == ParameterSliders + 1 && !SliderRows[ParameterSliders].Parameter);
constexpr const char* Name(int i) { return SliderRows[i].Design.Name; }
constexpr int Max(int i) { return SliderRows[i].Design.Max; }

// Bit i of `corner` puts slider i at its maximum; bit 5 switches control off.
std::vector<std::string> CornerScript(int corner)
{
    std::vector<std::string> lines;
    // Sliders at 0 are set too, so a corner does not depend on start-up positions. Corner 35 is
    // binary 100011: sliders 0 and 1 go to their maximum, 2 to 4 to 0, and the button is clicked.
    for (int i = 0; i < ParameterSliders; ++i)
        lines.push_back(std::string("slider ") + Name(i) + " " + std::to_string(corner >> i & 1 ? Max(i) : 0));
    if (corner & 32)
        lines.push_back("click Button3");
    return lines;
}

std::string Describe(int corner)
{
    std::string s;
    for (int i = 0; i < ParameterSliders; ++i)
        s += std::string(Name(i)) + (corner >> i & 1 ? "=max " : "=0 ");
    return s + (corner & 32 ? "open loop" : "closed loop");
}

TEST(Corners, EveryTimePlotFinishesWithSanePixels)
{
    for (int corner = 0; corner < 64; ++corner) {
        // A new session for each corner, but one session for both runs below, since the second
        // needs the state the first leaves.
        TCheckedSession session(1920, 1080);
        for (const std::string& line : CornerScript(corner))
            ASSERT_EQ(session.Step(line), "") << Describe(corner);
        for (int run = 0; run < 2; ++run) { // the second starts with the first's force
            ASSERT_EQ(session.Step("idle"), "") << Describe(corner) << "\n" << session.Script();
            const std::string out = session.LastOutput();
            EXPECT_EQ(out.find("error"), std::string::npos) << Describe(corner);
            std::size_t lines = 0;
            // After the first match the search includes the newline, so only records that begin a
            // log line are counted.
            for (std::size_t at = out.find("line "); at != std::string::npos; at = out.find("\nline ", at + 1))
                ++lines;
            // One line plus four for each pixel column from 250 to 1919: 1 + 4 * 1670 = 6681. A
            // run that stops early falls short.
            EXPECT_EQ(lines, 1u + 4 * (1920 - 250)) << Describe(corner) << ": the run did not finish";
        }
    }
}

struct SweepCorner {
    const char* Name;
    int Corner;
};

class SweepCorners : public ::testing::TestWithParam<SweepCorner> {};

// The first idle completes the time plot, the click selects a sweep and the second idle runs it.
// Either outcome passes, but the mode must agree with it: 3 without an error, 2 with one. Clicking
// the same button again must then return to mode 1 and start a run, also after a failed sweep.
TEST_P(SweepCorners, FinishOrStopWithOneErrorAndComeBack)
{
    const int corner = GetParam().Corner;
    for (const char* button : {"ErrForce", "ErrPos", "TargetPos"}) {
        TCheckedSession session;
        for (const std::string& line : CornerScript(corner))
            ASSERT_EQ(session.Step(line), "");
        ASSERT_EQ(session.Step("idle"), "");
        ASSERT_EQ(session.Step(std::string("click ") + button), "");
        ASSERT_EQ(session.Step("idle"), "") << Describe(corner) << " " << button;
        const bool failed = !session.Errors().empty();
        EXPECT_LE(session.Errors().size(), 1u);
        EXPECT_EQ(DisplayMode, failed ? 2 : 3) << Describe(corner) << " " << button;
        EXPECT_FALSE(Running);
        ASSERT_EQ(session.Step(std::string("click ") + button), "");
        EXPECT_EQ(DisplayMode, 1);
        EXPECT_TRUE(Running);
        ASSERT_EQ(session.Step("idle"), "");
        EXPECT_NE(session.LastOutput().find("line 250 240 699 240 #000000 2"), std::string::npos)
            << "the time plot is back";
    }
}

// The values are CornerScript's bits: 28 is 4 + 8 + 16, sliders 2 to 4 at maximum, and adding 32
// gives the open loop. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Corners, SweepCorners,
    ::testing::Values(SweepCorner{"AllMinimum", 0}, SweepCorner{"AllMaximum", 31},
                      SweepCorner{"MaximumGainsBarePlant", 3}, SweepCorner{"ZeroGainsHeavyStiffPlant", 28},
                      SweepCorner{"AllMinimumOpenLoop", 32}, SweepCorner{"AllMaximumOpenLoop", 63},
                      SweepCorner{"MaximumGainsOpenLoop", 35}),
    [](const ::testing::TestParamInfo<SweepCorner>& info) { return info.param.Name; });

} // namespace
