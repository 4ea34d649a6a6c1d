// The records kept beside the drawing hold what the picture shows: the draw
// log's pixels are the kept values after scaling and rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/NumberFormat.h"
#include "frequency/SweepRecord.h"
#include "support/ReplayRun.h"
#include "timeplot/RunRecord.h"
#include "timeplot/Traces.h"

namespace {

struct TLine {
    int X0, Y0, X1, Y1;
    std::string Colour;
};

std::vector<TLine> LinesOf(const std::vector<std::string>& lines)
{
    std::vector<TLine> out;
    for (const std::string& l : lines) {
        if (l.rfind("line ", 0) != 0)
            continue;
        std::istringstream in(l.substr(5));
        TLine x;
        in >> x.X0 >> x.Y0 >> x.X1 >> x.Y1 >> x.Colour;
        out.push_back(x);
    }
    return out;
}

// In drawing order within a column: target, mass position, mass velocity, force. The values array
// below and Traces must follow the same order.
const char* const TraceColours[4] = {"#000000", "#FF0000", "#00FF00", "#0000FF"};

// The last run's trace segments: four per column after its zero line.
void ExpectRecordDrawn(const TReplayResult& r, int width)
{
    const std::vector<TLine> lines = LinesOf(r.Lines());
    std::size_t zero = lines.size();
    // No break here: the last full-width horizontal line wins, so the segments of earlier runs in
    // the same log are skipped.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].X0 == 250 && lines[i].X1 == width - 1 && lines[i].Y0 == lines[i].Y1)
            zero = i;
    ASSERT_LT(zero, lines.size());
    // TimePlotRecord is shared state that holds the latest run, so this check must follow its own
    // Replay call before another run replaces it.
    const TSampleList& s = TimePlotRecord.Samples;
    // A run stopped by an error may have drawn part of one more column.
    ASSERT_GE(lines.size() - zero - 1, 4 * s.size());
    // For a complete run both bounds together demand exactly four segments per sample. A run cut
    // short may have one to three more.
    ASSERT_LT(lines.size() - zero - 1, 4 * s.size() + (TimePlotRecord.Complete ? 1 : 4));
    for (std::size_t c = 0; c < s.size(); ++c) {
        ASSERT_EQ(s[c].Column, static_cast<int>(c));
        // Exact equality holds for column / 200 only; 0.005 has no exact binary form, so the
        // product below needs a tolerance.
        ASSERT_EQ(s[c].Time(), static_cast<double>(c) / 200);
        ASSERT_NEAR(s[c].Time(), 0.005 * static_cast<double>(c), 1e-12);
        const double values[4] = {TargetOf(TimePlotRecord, s[c]), s[c].MassPosition, s[c].MassVelocity, s[c].Force};
        for (int t = 0; t < 4; ++t) {
            // The 1 steps over the zero line. Column 2, trace 1 is at zero + 1 + 8 + 1 = zero +
            // 10.
            const TLine& l = lines[zero + 1 + 4 * c + static_cast<std::size_t>(t)];
            ASSERT_EQ(l.Colour, TraceColours[t]);
            ASSERT_EQ(l.X1, 250 + static_cast<int>(c));
            // Screen y grows downwards from the zero line at 240: a scaled value of 30.4 rounds to
            // 30 and lands at y 210.
            ASSERT_EQ(l.Y1, 240 - static_cast<int>(std::nearbyint(Traces[t].Scale * values[t])))
                << "column " << c << " trace " << t;
        }
    }
}

TEST(RunRecord, HoldsWhatTheTimePlotDraws)
{
    const struct {
        const char* Script;
        int Width;
    } cases[] = {
        {"idle\n", 800},
        {"slider Gain3 100\nslider Gain2 1\nslider Mass 10\nidle\nslider Spring 300\nidle\n", 1280},
        {"click Button3\nslider Damp 40\nslider Stepreference 10\nidle\n", 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        const TReplayResult r = Replay(c.Script, c.Width, 600);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(TimePlotRecord.Complete);
        // Columns run from 250 to Width - 1, so a client 800 wide gives 550 samples.
        EXPECT_EQ(TimePlotRecord.Samples.size(), static_cast<std::size_t>(c.Width - 251 + 1));
        EXPECT_EQ(TimePlotRecord.Parameters.ClientWidth, c.Width);
        ExpectRecordDrawn(r, c.Width);
    }
    // The record now holds the last case, 640 wide: Damp 40 gives a rate of 4, the step height is
    // 240 - 24 = 216, and the plotted time is 389 steps of 0.005 s, 1.945 s.
    const TRunParameters& p = TimePlotRecord.Parameters;
    EXPECT_EQ(p.DampingRate, 4);
    EXPECT_FALSE(p.Controlling);
    EXPECT_EQ(p.StepHeight, 240 - (10 * 240) / 100);
    EXPECT_EQ(p.PlottedTime, (640 - 251) * 0.005);
}

// A run that ends in an error keeps the columns drawn before it, marked.
TEST(RunRecord, IncompleteAfterAnError)
{
    // Wide enough for about 105 s of model time, in which the open loop on the stiffest spring
    // reaches a floating-point error. The error goes into the record, and the program still ends
    // with status 0.
    const int wide = 21225;
    const TReplayResult r = Replay("slider Spring 500\nclick Button3\nidle\n", wide, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_FALSE(TimePlotRecord.Complete);
    EXPECT_EQ(TimePlotRecord.Error, "Invalid floating point operation");
    EXPECT_GT(TimePlotRecord.Samples.size(), 0u);
    EXPECT_LT(TimePlotRecord.Samples.size(), static_cast<std::size_t>(wide - 251 + 1));
    ExpectRecordDrawn(r, wide);
}

// The sweep's points are the charts' pixels and labels before rounding.
TEST(SweepRecord, HoldsWhatTheChartsDraw)
{
    const TReplayResult r = Replay("idle\nclick TargetPos\nidle\n", 800, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TSweepRecord& s = SweepRecord;
    ASSERT_TRUE(s.Complete);
    EXPECT_EQ(s.PathTitle, "TARGET TO POSITION");
    ASSERT_EQ(s.Points.size(), 39u);
    std::vector<std::string> lines = r.Lines();
    // Drops all that was logged before this sweep's title, so the red lines of the earlier run
    // cannot be counted.
    lines.erase(lines.begin(), lines.begin() + FindLine(lines, "text 600 20 #000000 #FFFFFF pt12 \"TARGET TO POSITION\""));
    std::vector<TLine> red;
    for (const TLine& l : LinesOf(lines))
        if (l.Colour == "#FF0000" && l.X0 >= 350)
            red.push_back(l);
    // The 39 points lie on three charts of 13, and 13 points are joined by 12 segments.
    ASSERT_EQ(red.size(), 3u * 12);
    const std::string log = r.Out;
    for (const TSweepPoint& p : s.Points) {
        SCOPED_TRACE(p.Index);
        EXPECT_NEAR(p.GainDb, 20 * std::log10(p.Gain), 1e-12);
        // The frequency axis is logarithmic, 75 pixels per decade: 0.1 falls on x 350 and 1 on x
        // 425.
        const int x = static_cast<int>(std::nearbyint(75 * std::log10(10 * p.AngularFrequency))) + 350;
        // Charts are 195 pixels apart. The gain is rounded before it is doubled, so y moves in
        // steps of 2: on chart 0, 6.02 dB gives 170 - 12 = 158.
        const int y = 195 * p.Chart + 170 - 2 * static_cast<int>(std::nearbyint(p.GainDb));
        if (p.Index > 1) {
            // A chart's first point ends no segment, so point 2 of chart 1 is segment 12 and point
            // 13 is segment 23.
            const TLine& l = red[static_cast<std::size_t>(12 * p.Chart + p.Index - 2)];
            EXPECT_EQ(l.X1, x);
            EXPECT_EQ(l.Y1, y);
        }
        // Only the first and last point of each chart are looked up as gain and phase labels.
        if (p.Index == 1 || p.Index == 13) {
            EXPECT_NE(log.find(" #FF0000 #FFFFFF pt10 \"" + FloatToStrF(p.Gain, 3, 1) + "\""), std::string::npos);
            EXPECT_NE(log.find(" #0000FF #FFFFFF pt10 \"" + IntToStr(static_cast<int>(std::nearbyint(p.PhaseLag))) +
                               "\""),
                      std::string::npos);
        }
    }
    EXPECT_NEAR(s.Points.front().AngularFrequency, 0.1, 1e-12);
    EXPECT_NEAR(s.Points.back().AngularFrequency, 13, 1e-9);
}

// A sweep that fails keeps the points before the error.
TEST(SweepRecord, IncompleteAfterAnError)
{
    // As with the time plot, the failure is kept in the record and leaves the exit status at 0.
    // The number of points kept is not fixed, only that it is below the full 39.
    const TReplayResult r = Replay("slider Gain2 0\nidle\nclick TargetPos\nidle\n", 800, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_FALSE(SweepRecord.Complete);
    EXPECT_FALSE(SweepRecord.Error.empty());
    EXPECT_LT(SweepRecord.Points.size(), 39u);
}

} // namespace
