/*
 * Checks the draw log of DrawChartFrame, down to coordinates, colours and pen width. The tests go
 * through Frame, which starts a replay session, clears the plot area and returns only what the
 * frame itself logs; they then compare whole lists of text or line records, which also fixes the
 * drawing order, or look up single records. With x0 = 100 and y0 = 10 the grid spans x 350 to 575
 * and y 10 to 170.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "frequency/ChartFrame.h"
#include "support/ReplayRun.h"
#include "common/PlotGeometry.h"

namespace {

// The frame drawn on its own, after start-up, with the given pen width.
std::vector<std::string> Frame(int x0, int y0, int row, int penWidth = 2)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ClearPlotArea(); // as the sweep does first: the brush is white from here on
    Quorvel4->Canvas->PenWidth = penWidth;
    // Must come after the clearing and before the frame, so that the log holds the frame's own
    // drawing alone.
    out.str("");
    DrawChartFrame(x0, y0, row);
    return SplitLines(out.str());
}

TEST(ChartFrame, LabelsTitlesAndTheirColours)
{
    const std::vector<std::string> lines = LinesStartingWith(Frame(100, 10, 0), "text ");
    const std::vector<std::string> expected = {
        "text 585 90 #000000 #FFFFFF px10 \"PROPORTIONAL\"",
        "text 300 2 #0000FF #FFFFFF px10 \"- 90\"",
        "text 300 82 #0000FF #FFFFFF px10 \"   0\"",
        "text 300 162 #0000FF #FFFFFF px10 \"+ 90\"",
        "text 585 105 #0000FF #FFFFFF px10 \"Degrees vs Rad/Sec\"",
        "text 585 120 #FF0000 #FFFFFF px10 \"db vs Rad/Sec\"",
        "text 335 162 #FF0000 #FFFFFF px10 \"0\"",
        "text 335 142 #FF0000 #FFFFFF px10 \"10\"",
        "text 335 122 #FF0000 #FFFFFF px10 \"20\"",
        "text 335 102 #FF0000 #FFFFFF px10 \"30\"",
        "text 335 82 #FF0000 #FFFFFF px10 \"40\"",
        "text 335 62 #FF0000 #FFFFFF px10 \"50\"",
        "text 335 42 #FF0000 #FFFFFF px10 \"60\"",
        "text 335 22 #FF0000 #FFFFFF px10 \"70\"",
        "text 335 2 #FF0000 #FFFFFF px10 \"80\"",
        // Frequency labels in black, the font colour the grid leaves behind;
        // decade 3's label although it has a single line.
        "text 343 175 #000000 #FFFFFF px10 \"0.1\"",
        "text 418 175 #000000 #FFFFFF px10 \"1.0\"",
        "text 493 175 #000000 #FFFFFF px10 \"10.0\"",
        "text 568 175 #000000 #FFFFFF px10 \"100.0\"",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ChartFrame, TitlesByRow)
{
    const struct {
        int Row;
        const char* Title;
    } table[] = {{0, "PROPORTIONAL"}, {1, "INTEGRAL"}, {2, "DBL INTEGRAL"}, {3, ""}, {-1, ""}};
    // The title has to be the first text drawn, even when it is empty as for rows 3 and -1;
    // otherwise front() would pick up an axis label.
    for (const auto& row : table)
        EXPECT_EQ(LinesStartingWith(Frame(100, 10, row.Row), "text ").front(),
                  std::string("text 585 90 #000000 #FFFFFF px10 \"") + row.Title + "\"")
            << row.Row;
}

TEST(ChartFrame, MagnitudeAndFrequencyGrid)
{
    const std::vector<std::string> lines = LinesStartingWith(Frame(100, 10, 0), "line ");
    std::vector<std::string> expected;
    for (int i = 0; i <= 8; ++i) {
        const int y = 170 - 20 * i; // 80 dB at y = 10, 0 dB at 170
        expected.push_back("line 350 " + std::to_string(y) + " 575 " + std::to_string(y) + " #FF9696 2");
    }
    // Rounded 75 * log10(n) for n = 1 to 9: n = 2 gives 22.6, so 23. In the decade that starts at
    // 1.0, 2 rad/s is therefore at x = 350 + 75 + 23 = 448.
    const int offsets[9] = {0, 23, 36, 45, 52, 58, 63, 68, 72};
    for (int decade = 0; decade <= 2; ++decade)
        for (int j = 0; j < 9; ++j) {
            const int x = 350 + 75 * decade + offsets[j];
            expected.push_back("line " + std::to_string(x) + " 10 " + std::to_string(x) + " 170 " +
                               (j == 0 ? "#FF9696" : "#FFDCDC") + " 2");
        }
    expected.push_back("line 575 10 575 170 #FF9696 2"); // 100 rad/s
    EXPECT_EQ(lines, expected);
}

TEST(ChartFrame, LowestRowReachesY560AndUsesTheCurrentPenWidth)
{
    // The bottom line is at y0 + 160 = 560. The last number of a line record is the pen width, 1
    // here instead of Frame's default 2.
    const std::vector<std::string> lines = Frame(100, 400, 2, 1);
    EXPECT_GE(FindLine(lines, "line 350 400 350 560 #FF9696 1"), 0);
    EXPECT_GE(FindLine(lines, "line 350 560 575 560 #FF9696 1"), 0);
    EXPECT_GE(FindLine(lines, "text 568 565 #000000 #FFFFFF px10 \"100.0\""), 0);
    EXPECT_GE(FindLine(lines, "text 585 480 #000000 #FFFFFF px10 \"DBL INTEGRAL\""), 0);
}

} // namespace
