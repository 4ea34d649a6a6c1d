// The plot's keyboard cursor: where each key takes it, and the words it says
// at the sample or the frequency it is on.
#include <gtest/gtest.h>

#include <string>

#include "app/TraceCursor.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/SweepRecord.h"
#include "timeplot/RunRecord.h"

namespace {

using M = TCursorMove;

// MoveCursor is checked as a plain function of position, count, page size and key. The result is
// held within 0 to Count - 1: a page forward from 10 of 13 with a page of 6 would reach 16 and
// gives 12. With no samples it is -1, and a position already past the end, such as 40 of 30, comes
// back to 29.
TEST(TraceCursor, KeysMoveByASampleAPageOrToTheEndsAndStopThere)
{
    struct TCase {
        int From, Count, Page;
        M Move;
        int To;
    } cases[] = {
        {0, 600, 20, M::Next, 1},         {5, 600, 20, M::Previous, 4},     {0, 600, 20, M::Previous, 0},
        {599, 600, 20, M::Next, 599},     {100, 600, 20, M::PageForward, 120}, {100, 600, 20, M::PageBack, 80},
        {10, 600, 20, M::PageBack, 0},    {590, 600, 20, M::PageForward, 599}, {300, 600, 20, M::First, 0},
        {3, 600, 20, M::Last, 599},       {0, 13, 6, M::PageForward, 6},    {10, 13, 6, M::PageForward, 12},
        {12, 13, 6, M::Next, 12},         {0, 0, 20, M::Next, -1},          {40, 30, 20, M::Next, 29},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MoveCursor(c.From, c.Count, c.Page, c.Move), c.To)
            << "from " << c.From << " of " << c.Count << ", move " << static_cast<int>(c.Move);
}

TRunRecord RunOf(std::initializer_list<TRunSample> samples)
{
    TRunRecord r;
    r.Started = true;
    r.Complete = true;
    // Prepare gives the place to write to, with room for the count asked for; Keep then takes the
    // pointer just past the last sample written, so the loop has to advance it.
    TRunSample* to = r.Samples.Prepare(samples.size());
    for (const TRunSample& s : samples)
        *to++ = s;
    r.Samples.Keep(to);
    return r;
}

TEST(TraceCursor, ARunsSampleIsSaidWithItsTimeAndUnitsToThreeDigits)
{
    // The first value is the sample's column, and a column is 5 ms: 250 is said as 1.250 s and 251
    // as 1.255 s. The tiny negative position must come out as 0, without a minus sign.
    const TRunRecord run = RunOf({{0, 0, 0, 0}, {250, 97.2849, 12.4449, 3.1}, {251, -0.00001, -1234.56, -0.0123456}});
    EXPECT_EQ(RunCursorWords(run, 1), "t 1.250 s: position 97.3 px, velocity 12.4 px/s, force 3.10");
    EXPECT_EQ(RunCursorWords(run, 2), "t 1.255 s: position 0 px, velocity -1235 px/s, force -0.0123");
    EXPECT_EQ(RunCursorWords(run, 0), "t 0.000 s: position 0 px, velocity 0 px/s, force 0");
    EXPECT_EQ(RunCursorWords(run, 9), RunCursorWords(run, 2)) << "past the end: the last sample";
    EXPECT_EQ(RunCursorWords(TRunRecord{}, 0), "No run yet.");
    // Rounding can carry into another digit, and the decimals must follow the rounded value:
    // 9.9951 becomes 10.0, not 10.00.
    EXPECT_EQ(CursorNumber(9.9951), "10.0");
    EXPECT_EQ(CursorNumber(0.99951), "1.00");
    EXPECT_EQ(CursorNumber(99.951), "100");

    // The separator is shared by the whole program, so it is put back for the tests that follow;
    // EXPECT, unlike ASSERT, lets a failure still reach that line.
    const std::string separator = DecimalSeparator;
    DecimalSeparator = ",";
    EXPECT_EQ(RunCursorWords(run, 1), "t 1,250 s: position 97,3 px, velocity 12,4 px/s, force 3,10");
    DecimalSeparator = separator;
}

TSweepPoint PointOf(int chart, int index, double gain, double gainDb, double lag)
{
    TSweepPoint p{};
    p.Chart = chart;
    p.Index = index;
    p.Gain = gain;
    p.GainDb = gainDb;
    p.PhaseLag = lag;
    p.Measured = true;
    return p;
}

TEST(TraceCursor, ASweepsFrequencyIsSaidWithEachPlantsGainAndLag)
{
    TSweepRecord sweep;
    sweep.Started = true;
    // A point's Index counts from 1 but the cursor's position from 0, so position 6 finds the
    // points with Index 7. Position 0 has a point on chart 0 alone, and the other two plants read
    // "not measured".
    sweep.Points = {PointOf(0, 1, 0.41234, -7.6952, 12.345), PointOf(0, 7, 2.5, 7.9588, -0.00001),
                    PointOf(1, 7, 0.0123, -38.2, 89.96), PointOf(2, 7, 0, 0, 0)};
    // An unmeasured point with a note has the note said in place of gain and lag.
    sweep.Points.back().Measured = false;
    sweep.Points.back().NoteText = "the sweep stopped here";
    EXPECT_EQ(SweepCursorWords(sweep, 0),
              "0.100 rad/s: Spring gain 0.412 (-7.70 dB), lag 12.3\u00b0; Damper not measured; Free mass not measured");
    EXPECT_EQ(SweepCursorWords(sweep, 6),
              "1.14 rad/s: Spring gain 2.50 (7.96 dB), lag 0\u00b0; Damper gain 0.0123 (-38.2 dB), lag 90.0\u00b0; "
              "Free mass the sweep stopped here");
    // No point has Index 13, yet the frequency is still said; only those eleven characters are
    // compared.
    EXPECT_EQ(SweepCursorWords(sweep, 12).substr(0, 11), "13.0 rad/s:");
}

// On the time plot the cursor starts at the first sample, and its marker
// stands at the sample's column; its read-out holds the same words a line
// per value.
TEST(TraceCursor, TheCursorFollowsTheKeysOverTheLastRun)
{
    // The cursor is given no record: it works from the global mode and run, which are therefore
    // set here and put back at the end.
    const int mode = DisplayMode;
    DisplayMode = DisplayTimePlot;
    TimePlotRecord.Started = true;
    TimePlotRecord.Complete = true;
    TRunSample* to = TimePlotRecord.Samples.Prepare(100);
    // Position equals column, so the words show directly which sample was read.
    for (int c = 0; c < 100; ++c)
        *to++ = TRunSample{c, c * 1.0, 0, 0};
    TimePlotRecord.Samples.Keep(to);

    TTraceCursor cursor;
    EXPECT_FALSE(cursor.Visible()) << "until it is moved";
    cursor.Move(M::Next);
    EXPECT_TRUE(cursor.Visible());
    // The first key already moves on from sample 0, so Next lands on 1; the page of 20 then leads
    // to 21.
    EXPECT_EQ(cursor.Index(), 1);
    cursor.Move(M::PageForward);
    EXPECT_EQ(cursor.Index(), 21);
    EXPECT_EQ(cursor.MarkerX(), PlotLeft + 21);
    EXPECT_EQ(cursor.Words(), "t 0.105 s: position 21.0 px, velocity 0 px/s, force 0");
    EXPECT_EQ(cursor.ReadoutLines(),
              (std::vector<std::string>{"t 0.105 s", "position 21.0 px", "velocity 0 px/s", "force 0"}));
    cursor.Move(M::Last);
    EXPECT_EQ(cursor.Index(), 99);
    cursor.Hide();
    EXPECT_FALSE(cursor.Visible());
    cursor.Move(M::Next);
    EXPECT_EQ(cursor.Index(), 1) << "after Hide it starts again from the first sample";
    TimePlotRecord = TRunRecord{};
    DisplayMode = mode;
}

} // namespace
