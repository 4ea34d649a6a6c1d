/*
 * Runs frequency sweeps that succeed and checks their drawing, the plant they give back and the
 * return to the time plot. The usual script idles once for the time plot, clicks a response button
 * to select a path and idles again to run the sweep; a second click on that button goes back.
 * Whole scripts go through Replay and are judged by their output lines, cut at a known caption,
 * while TReplaySession serves where globals or captions are read between commands. DisplayMode
 * tells the stages apart: 1 is the time plot, 2 a path waiting for its sweep, 3 the finished
 * charts.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"

namespace {

// End points in pixels, in the order drawn, so in a polyline X1, Y1 of one segment is X0, Y0 of
// the next.
struct Segment {
    int X0, Y0, X1, Y1;
};

// Picks the line commands that end in the given pen and keeps their order. The pen is matched as a
// suffix, so pass it with its leading blank, as in " #FF0000 2"; text lines hold colours too, but
// fail the prefix test.
std::vector<Segment> Segments(const std::vector<std::string>& lines, const std::string& colourAndWidth)
{
    std::vector<Segment> out;
    for (const std::string& l : lines) {
        // The size test has to come before compare, or the subtraction could wrap around for a
        // short line.
        if (l.rfind("line ", 0) != 0 || l.size() < colourAndWidth.size() ||
            l.compare(l.size() - colourAndWidth.size(), colourAndWidth.size(), colourAndWidth) != 0)
            continue;
        Segment s{};
        std::istringstream in(l.substr(5));
        in >> s.X0 >> s.Y0 >> s.X1 >> s.Y1;
        out.push_back(s);
    }
    return out;
}

struct Selected {
    const char* Button;
    const char* Title;
};

class EachSelection : public ::testing::TestWithParam<Selected> {};

TEST_P(EachSelection, ThirteenPointsPerRowFrom350To509)
{
    const Selected& c = GetParam();
    const TReplayResult r = Replay(std::string("idle\nclick ") + c.Button + "\nidle\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Cutting at the selection's caption drops the first idle's time plot, whose red and blue
    // traces use the same pens as the charts and would spoil the counts.
    const std::vector<std::string> sweep = After(r.Lines(), std::string("caption ") + c.Button + " \"TO TIME PLOT\"");
    ASSERT_FALSE(sweep.empty());
    EXPECT_EQ(sweep.front(), "fill 250 0 1050 600 #FFFFFF");
    EXPECT_EQ(LinesStartingWith(sweep, "error").size(), 0u);

    // The title at every point, in 12 points, 200 pixels left of the right edge.
    EXPECT_EQ(LinesStartingWith(sweep, std::string("text 600 20 #000000 #FFFFFF pt12 \"") + c.Title + "\"").size(),
              39u);

    // The gaps are 13 or 14 pixels because the points are rounded to whole pixels. An even step of
    // 13.21 gives these values: 3 x 13.21 = 39.63 makes 390, and 12 x 13.21 = 158.52 makes 509.
    const int xs[13] = {350, 363, 376, 390, 403, 416, 429, 442, 456, 469, 482, 495, 509};
    for (const char* pen : {" #FF0000 2", " #0000FF 2"}) {
        const std::vector<Segment> segs = Segments(sweep, pen);
        // Must stop the test on a wrong count, since the loops below index up to segment 35.
        ASSERT_EQ(segs.size(), 36u) << pen; // 12 segments in each of three rows
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 12; ++k) {
                const Segment& s = segs[row * 12 + k];
                EXPECT_EQ(s.X0, xs[k]) << pen << " row " << row;
                EXPECT_EQ(s.X1, xs[k + 1]) << pen << " row " << row;
                // The first segment of a row has no predecessor: each row is a polyline of its
                // own, not joined to the end of the row above.
                if (k > 0) {
                    EXPECT_EQ(s.Y0, segs[row * 12 + k - 1].Y1) << "a polyline";
                }
            }
    }
    // Gain and phase labelled at the first and the last point of each row.
    EXPECT_EQ(LinesStartingWith(sweep, "text 356 ").size(), 3u);
    // The labels stand at fixed offsets from the end points at 350 and 509: 356 and 515 are 6
    // pixels to the right, 338 and 497 are 12 to the left. Three of each means one per row.
    EXPECT_EQ(LinesStartingWith(sweep, "text 515 ").size(), 3u);
    EXPECT_EQ(LinesStartingWith(sweep, "text 338 ").size(), 3u);
    EXPECT_EQ(LinesStartingWith(sweep, "text 497 ").size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Sweep, EachSelection,
                         ::testing::Values(Selected{"ErrForce", "ERROR TO FORCE"},
                                           Selected{"ErrPos", "ERROR TO POSITION"},
                                           Selected{"TargetPos", "TARGET TO POSITION"}));

TEST(Sweep, ErrorToForceStartsJustBelowTheGainProduct)
{
    const TReplayResult r = Replay("idle\nclick ErrForce\nidle\n");
    const std::vector<std::string> sweep = After(r.Lines(), "caption ErrForce \"TO TIME PLOT\"");
    const std::vector<Segment> mag = Segments(sweep, " #FF0000 2");
    ASSERT_FALSE(mag.empty());
    // 41 dB above row 0's 0 dB line at y = 170: 1.5 x 75 = 112.5 is 41.02 dB.
    EXPECT_EQ(mag[0].X0, 350);
    // The scale is 2 pixels per dB: the labelled gain of 112.0 is 40.98 dB, so the point lies 82
    // pixels above 170, at 88. Its label is drawn 12 pixels higher, at 76.
    EXPECT_EQ(mag[0].Y0, 88);
    EXPECT_EQ(LinesStartingWith(sweep, "text 356 ").at(0), "text 356 76 #FF0000 #FFFFFF pt10 \"112.0\"");
}

TEST(Sweep, LeavesTheChartsAndTheUsersPlant)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    for (const char* line : {"slider Mass 50", "slider Spring 20", "slider Damp 30", "idle", "click TargetPos"})
        ASSERT_EQ(session.Execute(line), "") << line;
    EXPECT_EQ(DisplayMode, 2);
    EXPECT_EQ(Selection, 2);
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(out.str().find("error"), std::string::npos);
    EXPECT_EQ(DisplayMode, 3);
    EXPECT_FALSE(Running);
    EXPECT_EQ(Quorvel4->TargetPos.Caption(), "TO TIME PLOT");

    // The user's plant is given back; what the sweep drove is left as it was.
    EXPECT_EQ(SimState.LoadMass, 5);
    // The slider positions are not the model's values: Mass 50 became a load of 5, Spring 20 a
    // rate of 10 and Damp 30 a rate of 3.
    EXPECT_EQ(SimState.SpringRate, 10);
    EXPECT_EQ(SimState.DampingRate, 3);
    EXPECT_EQ(SimState.TotalMass, 0.2 + 5);
    EXPECT_EQ(SimState.BaseMass, 0.2);

    // Nothing runs while the charts are shown.
    out.str("");
    ASSERT_EQ(session.Execute("idle"), "");
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(out.str(), "");

    // Back to the time plot: the captions come in the sweep's last font
    // colour, blue, and the run uses the user's plant.
    ASSERT_EQ(session.Execute("click TargetPos"), "");
    EXPECT_EQ(DisplayMode, 1);
    // 3 stands for no selected path, as after every return to the time plot.
    EXPECT_EQ(Selection, 3);
    EXPECT_TRUE(Running);
    ASSERT_EQ(session.Execute("idle"), "");
    EXPECT_NE(out.str().find("text 205 0 #0000FF #FFFFFF pt8 \"ADJUST\""), std::string::npos);
    EXPECT_EQ(SimState.TotalMass, 0.2 + 5);
}

TEST(Sweep, TimePlotAfterASweepMatchesTheUsersPlantNotTheLastTestPlant)
{
    // With the user's 0.2 mass the controller has the force back near 0 three
    // columns after the step; with the last test plant's 20.2 it would still
    // push at about 13 pixels' worth.
    const TReplayResult withSweep = Replay("idle\nclick ErrPos\nidle\nclick ErrPos\nidle\n");
    // The first time plot wrote its captions in red, so the blue one occurs only in the plot after
    // the sweep. It is also the last caption before the traces.
    const std::vector<std::string> run = After(withSweep.Lines(), "text 180 354 #0000FF #FFFFFF pt8 \"RESPONSES\"");
    const std::vector<Segment> force = Segments(run, " #0000FF 2");
    ASSERT_EQ(force.size(), 550u);
    // The reference steps at column 30, so index 33 is three columns later. 237 is within 3 pixels
    // of the zero line at 240, while the heavy plant below must still be at least 10 pixels above
    // it.
    EXPECT_GE(force[33].Y1, 237);
    const TReplayResult heavy = Replay("slider Mass 200\nidle\n");
    EXPECT_LE(Segments(heavy.Lines(), " #0000FF 2").at(33).Y1, 230) << "the test tells the two plants apart";
}

TEST(Sweep, SecondSweepStartsAgainFromRowZero)
{
    // The second click returns to the time plot and the third selects the path anew, so the last
    // idle is a full second sweep. A row counter left over from the first would show in the title
    // and in the first point.
    const TReplayResult r =
        Replay("idle\nclick ErrForce\nidle\nclick ErrForce\nidle\nclick ErrForce\nidle\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> second = After(r.Lines(), "caption ErrForce \"TO TIME PLOT\"");
    EXPECT_EQ(LinesStartingWith(second, "text 585 90 ").at(0), "text 585 90 #000000 #FFFFFF px10 \"PROPORTIONAL\"");
    EXPECT_EQ(LinesStartingWith(second, "text 356 ").at(0), "text 356 76 #FF0000 #FFFFFF pt10 \"112.0\"");
    EXPECT_EQ(Segments(second, " #FF0000 2").at(0).Y0, 88);
}

// A script and the state it must end in. The last three members bear the names of the globals they
// are compared with.
struct ClickCase {
    const char* Name;
    const char* Script;
    std::vector<std::string> Captions; // captions of the response buttons, in order
    int DisplayMode, Selection;
    bool Running;
};

class ResponseButtonClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ResponseButtonClicks, CaptionsAndModes)
{
    const ClickCase& c = GetParam();
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, c.Script), "");
    std::vector<std::string> captions;
    // The output still holds the start-up captions of the read-outs, and those of Button3 would
    // appear here as well. Dropping names that begin with Button leaves the response buttons.
    for (const std::string& l : LinesStartingWith(SplitLines(out.str()), "caption "))
        if (l.find("caption Button") != 0)
            captions.push_back(l);
    EXPECT_EQ(captions, c.Captions);
    EXPECT_EQ(DisplayMode, c.DisplayMode);
    EXPECT_EQ(Selection, c.Selection);
    EXPECT_EQ(Running, c.Running);
}

// Running stays true while a path only waits, and turns false once its sweep has run. A click on a
// button other than the selected one changes nothing but that button's caption, so mode and
// selection keep the values set by the first click.
INSTANTIATE_TEST_SUITE_P(
    Sweep, ResponseButtonClicks,
    ::testing::Values(
        ClickCase{"SelectWaitsForTheNextIdle", "click ErrForce", {"caption ErrForce \"TO TIME PLOT\""}, 2, 0, true},
        ClickCase{"OtherButtonOnlyResetsItsCaption",
                  "click ErrForce\nclick ErrPos\nclick TargetPos",
                  {"caption ErrForce \"TO TIME PLOT\"", "caption ErrPos \"Err --> Position\"",
                   "caption TargetPos \"Target --> Position\""},
                  2, 0, true},
        ClickCase{"SecondClickReturnsToTheTimePlot",
                  "idle\nclick ErrPos\nidle\nclick ErrPos",
                  {"caption ErrPos \"TO TIME PLOT\"", "caption ErrPos \"Err --> Position\""},
                  1, 3, true},
        ClickCase{"CancelBeforeTheSweepRan",
                  "click TargetPos\nclick TargetPos",
                  {"caption TargetPos \"TO TIME PLOT\"", "caption TargetPos \"Target --> Position\""},
                  1, 3, true},
        ClickCase{"OtherButtonAfterTheSweep",
                  "idle\nclick TargetPos\nidle\nclick ErrForce",
                  {"caption TargetPos \"TO TIME PLOT\"", "caption ErrForce \"Err --> Force\""},
                  3, 2, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.Name; });

TEST(Sweep, ErrPosKeepsItsDesignCaptionUntilItsHandlerRuns)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    // Other operations, a sweep of another path and the way back leave it.
    ASSERT_EQ(RunLines(session, "idle\nclick Button3\nclick Button3\nclick TargetPos\nidle\nclick TargetPos\nidle"), "");
    EXPECT_EQ(Quorvel4->ErrPos.Caption(), "Err ---> Position ");
    // Its handler's first run replaces it; from then on it is the caption of
    // the path, without the design's extra dash and trailing blank.
    ASSERT_EQ(session.Execute("click ErrPos"), "");
    EXPECT_EQ(Quorvel4->ErrPos.Caption(), "TO TIME PLOT");
    ASSERT_EQ(session.Execute("click ErrPos"), "");
    EXPECT_EQ(Quorvel4->ErrPos.Caption(), "Err --> Position");
    // While another path is selected, a click only resets the caption.
    ASSERT_EQ(session.Execute("click ErrForce"), "");
    ASSERT_EQ(session.Execute("click ErrPos"), "");
    EXPECT_EQ(Quorvel4->ErrPos.Caption(), "Err --> Position");
    // Still ErrForce's path: the click on ErrPos did not take the selection over.
    EXPECT_EQ(Selection, 0);
}

// The script ends without an idle, so the fill comes from the click itself, and the time plot is
// not drawn before the next idle. The fill is as wide as the client, 800 pixels from x = 250, and
// so ends at 1050.
TEST(Sweep, ReturningClearsThePlotArea)
{
    const TReplayResult r = Replay("idle\nclick ErrForce\nidle\nclick ErrForce\n");
    const std::vector<std::string> after = After(r.Lines(), "caption ErrForce \"Err --> Force\"");
    const std::vector<std::string> expected = {"fill 250 0 1050 600 #FFFFFF"};
    EXPECT_EQ(after, expected);
}

} // namespace
