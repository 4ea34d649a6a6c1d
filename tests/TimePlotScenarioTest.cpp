#include <gtest/gtest.h>

#include <string>

#include "support/ReplayRun.h"

namespace {

const char* const TraceColours[4] = {"#000000", "#FF0000", "#00FF00", "#0000FF"};

std::string Line(int x0, int y0, int x1, int y1, const char* colour)
{
    return "line " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
           std::to_string(y1) + " " + colour + " 2";
}

// The four segments of column c, ending at the given values above the zero
// line, from where column c - 1 ended.
std::vector<std::string> Column(int c, const int (&from)[4], const int (&to)[4])
{
    std::vector<std::string> out;
    const int x0 = 250 + (c == 0 ? 0 : c - 1);
    for (int t = 0; t < 4; ++t)
        out.push_back(Line(x0, 240 - from[t], 250 + c, 240 - to[t], TraceColours[t]));
    return out;
}

TEST(TimePlotScenario, StartUpThenOneRun)
{
    const TReplayResult r = ReplayProgram("idle\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = r.Lines();

    const std::vector<std::string> startup = {
        "caption Button1 \"1.5\"",
        "caption Button2 \"75.0\"",
        "caption Button4 \"0.0\"",
        "image text 0 5 #000000 #FFFFFF px20 \" REF POSITION\"",
        "image text 0 29 #FF0000 #FFFFFF px20 \"     POSITION\"",
        "image text 0 52 #00FF00 #FFFFFF px20 \"    VELOCITY\"",
        "image text 0 77 #0000FF #FFFFFF px20 \"       FORCE  \"",
        // The run: the plot area cleared beyond the client's right edge, the
        // axis, then the captions in the red set at start-up on white.
        "fill 250 0 1050 600 #FFFFFF",
        "line 250 240 799 240 #000000 2",
        "text 205 0 #FF0000 #FFFFFF pt8 \"ADJUST\"",
        "text 215 15 #FF0000 #FFFFFF pt8 \"REF\"",
        "text 160 30 #FF0000 #FFFFFF pt8 \"ADJUST\"",
        "text 162 70 #FF0000 #FFFFFF pt8 \" GAINS\"",
        "text 160 122 #FF0000 #FFFFFF pt8 \"ADJUST\"",
        "text 165 168 #FF0000 #FFFFFF pt8 \"LOAD\"",
        "text 140 214 #FF0000 #FFFFFF pt8 \"PARAMETERS\"",
        "text 200 280 #FF0000 #FFFFFF pt8 \"FIND\"",
        "text 180 317 #FF0000 #FFFFFF pt8 \"FREQUENCY\"",
        "text 180 354 #FF0000 #FFFFFF pt8 \"RESPONSES\"",
    };
    ASSERT_GE(lines.size(), startup.size());
    for (std::size_t i = 0; i < startup.size(); ++i)
        EXPECT_EQ(lines[i], startup[i]) << "line " << i;

    // Columns 0-29: everything on the zero line; column 30: the reference
    // steps to 120 above it (RefLevel 120), the plant not yet.
    std::size_t at = startup.size();
    const int zero[4] = {0, 0, 0, 0};
    for (int c = 0; c < 30; ++c)
        for (const std::string& expected : Column(c, zero, zero))
            ASSERT_EQ(lines.at(at++), expected) << "column " << c;
    const int step[4] = {120, 0, 0, 0};
    for (const std::string& expected : Column(30, zero, step))
        EXPECT_EQ(lines.at(at++), expected) << "column 30";

    // Column 31: the reference holds; the plant has started to move up.
    EXPECT_EQ(lines.at(at), Line(280, 120, 281, 120, "#000000"));
    const std::string vel31 = lines.at(at + 2);
    EXPECT_EQ(vel31.rfind("line 280 240 281 ", 0), 0u) << vel31;
    EXPECT_NE(vel31, Line(280, 240, 281, 240, "#00FF00"));

    // 550 columns in all, the last at x = 799.
    EXPECT_EQ(lines.size(), startup.size() + 4 * 550);
    EXPECT_EQ(lines.back().substr(0, 9), "line 798 ");
    EXPECT_NE(lines.back().find(" 799 "), std::string::npos);
}

TEST(TimePlotScenario, OpenLoopForceIsATenthOfTheStep)
{
    // Switched off before the first run, so the run starts with no force.
    const TReplayResult r = ReplayProgram("click Button3\nidle\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = r.Lines();
    const long caption = FindLine(lines, "caption Button3 \"Not Controlling\"");
    ASSERT_GE(caption, 0);

    const long col30 = FindLine(lines, Line(279, 240, 280, 120, "#000000"));
    ASSERT_GT(col30, caption);
    EXPECT_EQ(lines[col30 + 1], Line(279, 240, 280, 240, "#FF0000"));
    EXPECT_EQ(lines[col30 + 2], Line(279, 240, 280, 240, "#00FF00"));
    EXPECT_EQ(lines[col30 + 3], Line(279, 240, 280, 240, "#0000FF")) << "no force yet at column 30";
    // Step 301 still has no force; steps 302-310 accelerate at 12000 / 0.2:
    // x = 0.5 a t^2 = 0.6075 -> 1, v = a t = 270 -> 27, force 12000 -> 12.
    EXPECT_EQ(lines[col30 + 4], Line(280, 120, 281, 120, "#000000"));
    EXPECT_EQ(lines[col30 + 5], Line(280, 240, 281, 239, "#FF0000"));
    EXPECT_EQ(lines[col30 + 6], Line(280, 240, 281, 213, "#00FF00"));
    EXPECT_EQ(lines[col30 + 7], Line(280, 240, 281, 228, "#0000FF"));
    // The force holds at a tenth of the step for the rest of the run.
    EXPECT_EQ(lines[col30 + 11], Line(281, 228, 282, 228, "#0000FF"));
    EXPECT_EQ(lines.back(), Line(798, 228, 799, 228, "#0000FF"));
}

TEST(TimePlotScenario, StepHeightFollowsStepreference)
{
    // RefLevel = position x 240 div 100 pixels down from the top of the window,
    // where the reference line then lies.
    const struct {
        int Position;
        int ReferenceY;
    } table[] = {{0, 0}, {25, 60}, {50, 120}, {99, 237}, {100, 240}};
    for (const auto& row : table) {
        const TReplayResult r = Replay("slider Stepreference " + std::to_string(row.Position) + "\nidle\n");
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_GE(FindLine(r.Lines(), Line(279, 240, 280, row.ReferenceY, "#000000")), 0)
            << "position " << row.Position;
    }
}

TEST(TimePlotScenario, NarrowClientDrawsOnlyClearingAxisAndCaptions)
{
    const TReplayResult r = Replay("idle\n", 250, 300);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = r.Lines();
    EXPECT_GE(FindLine(lines, "fill 250 0 500 300 #FFFFFF"), 0);
    EXPECT_GE(FindLine(lines, "line 250 240 249 240 #000000 2"), 0);
    EXPECT_EQ(LinesStartingWith(lines, "line ").size(), 1u);
    EXPECT_EQ(LinesStartingWith(lines, "text ").size(), 10u);
}

TEST(TimePlotScenario, EveryRunStartsFromTheZeroLineWithTheCarriedForce)
{
    // Open loop: the first run starts with no force, so column 0 rests on the
    // zero line; it ends with the force 100 x 120 = 12000, which the second
    // run starts with. Its first step accelerates the 0.2 mass by 60000, so
    // the velocity is 30 at column 0 (3 pixels as a tenth) and the position
    // 0.5 x 60000 x 0.0005^2 = 0.0075 (0 pixels). The force of that step is
    // 100 x the target of 0 again.
    const TReplayResult r = Replay("click Button3\nidle\nidle\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string lastCaption = "text 180 354 #FF0000 #FFFFFF pt8 \"RESPONSES\"";
    const std::vector<std::string> lines = r.Lines();
    const long first = FindLine(lines, lastCaption);
    ASSERT_GE(first, 0);
    const std::vector<std::string> firstRun(lines.begin() + first + 1, lines.begin() + first + 5);
    EXPECT_EQ(firstRun, Column(0, {0, 0, 0, 0}, {0, 0, 0, 0}));
    const std::vector<std::string> second = After(lines, lastCaption);
    ASSERT_GE(second.size(), 44u);
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 4), Column(0, {0, 0, 0, 0}, {0, 0, 3, 0}));
    // With no spring, damping or further force the velocity holds, and every
    // column (ten steps, 0.005 s) adds 0.15 to the position: 1.3575 at column
    // 9 (1 pixel), 1.5075 at column 10 (2 pixels).
    EXPECT_EQ(std::vector<std::string>(second.begin() + 40, second.begin() + 44),
              Column(10, {0, 1, 3, 0}, {0, 2, 3, 0}));
}

} // namespace
