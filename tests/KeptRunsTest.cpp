// Kept runs: what is kept is the run it was taken from, drawn on the live
// run's time axis behind its traces, labelled without overlaps, at most eight,
// and compared in the measurements, the plot's words and the data table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/Comparison.h"
#include "app/DataExport.h"
#include "app/PlotDescription.h"
#include "app/RecordingCanvas.h"
#include "app/ReportFigure.h"
#include "common/Figure.h"
#include "frequency/KeptSweep.h"
#include "frequency/SweepRecord.h"
#include "app/Replay.h"
#include "common/PlainNumber.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "support/ReplayRun.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/Palettes.h"
#include "timeplot/Traces.h"

namespace {

// One "line" entry of a draw log: its two ends in pixels and its colour as the log writes it, such
// as "#FF0000". The pen width after the colour is left out.
struct TLine {
    int X0, Y0, X1, Y1;
    std::string Colour;
};

// Takes the entries of the half-open range from..to in drawing order, so front() is the first line
// drawn and back() the last. A bound past the log's end is harmless, because the loop also stops
// at log.size(); one test below relies on that.
std::vector<TLine> LinesIn(const std::vector<std::string>& log, std::size_t from, std::size_t to)
{
    std::vector<TLine> out;
    for (std::size_t i = from; i < to && i < log.size(); ++i) {
        if (log[i].rfind("line ", 0) != 0)
            continue;
        // Position 5 is just past "line "; the stream then splits the rest at the blanks, and the
        // width at the end stays unread.
        std::istringstream in(log[i].substr(5));
        TLine l;
        in >> l.X0 >> l.Y0 >> l.X1 >> l.Y1 >> l.Colour;
        out.push_back(l);
    }
    return out;
}

// Spells a colour the way the draw log does, with capital hex digits, so that the two can be
// compared as text: 0x6E6E6E gives "#6E6E6E".
std::string Hex(TColor c)
{
    // Eight characters are "#", six digits and the closing null. The mask below keeps the number
    // to 24 bits, so it cannot need more than six digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
    return buf;
}

// The plot row of a sample: position 0 lies on the zero line at row 240 and larger positions lie
// higher, so 100 gives row 140. The tests compare rows exactly, so this must round as the drawing
// does.
int YOf(const TRunSample& s) { return 240 - RoundToInt(s.MassPosition); }

// The samples of the record, copied out.
std::vector<TRunSample> Copy(const TSampleList& list) { return {list.begin(), list.end()}; }

// Compares byte for byte, so even a difference in the last bit of a value counts. The sizes are
// compared first, which keeps memcmp from reading past the shorter list.
bool SameSamples(const std::vector<TRunSample>& a, const TSampleList& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.begin(), a.size() * sizeof(TRunSample)) == 0;
}

// The draw log's lines of the last run: from its zero line on.
std::size_t LastRunStart(const std::vector<std::string>& log, int width)
{
    const std::string zero = "line 250 240 " + std::to_string(width - 1) + " 240 #000000 2";
    std::size_t at = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == zero)
            at = i;
    return at;
}

// Takes a copy of a run before it is kept, changes the sliders and runs again, then checks the
// kept record against the copy and the last run's drawing against the kept records.
TEST(KeptRuns, AKeptRunHoldsTheSamplesAndParametersOfTheRunItWasTakenFrom)
{
    // The stream is declared before the session that writes to it, so it is destroyed after it.
    std::ostringstream out;
    TReplaySession session(900, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, "slider Gain3 30\nslider Spring 20\nidle\n"), "");
    // TimePlotRecord holds the live run and is filled anew by the later runs, so the samples and
    // parameters are copied here for the comparison.
    const std::vector<TRunSample> first = Copy(TimePlotRecord.Samples);
    const TRunParameters p = TimePlotRecord.Parameters;
    ASSERT_FALSE(first.empty());
    // Each keep comes before the next slider move, so it takes the run just finished: the first at
    // Gain3 30 (position gain 3), the second at 60 (gain 6). The runs at the end draw both behind
    // the live one.
    ASSERT_EQ(RunLines(session, "keep\nslider Gain3 60\nidle\nkeep\nslider Gain2 40\nidle\nidle\n"), "");
    ASSERT_EQ(KeptRuns.Runs.size(), 2u);
    const TRunRecord& kept = KeptRuns.Runs[0]->Record;
    EXPECT_TRUE(SameSamples(first, kept.Samples));
    EXPECT_EQ(std::memcmp(&kept.Parameters, &p, sizeof p), 0);
    EXPECT_EQ(kept.Parameters.PosGain, 3);
    EXPECT_EQ(KeptRuns.Runs[1]->Record.Parameters.PosGain, 6);
    // The measures kept are those of the samples kept.
    EXPECT_EQ(StepMeasuresText(KeptRuns.Runs[0]->Measures), StepMeasuresText(MeasureStep(kept)));

    // Drawn in the last run, before the live traces: each dash's ends are
    // kept samples at their columns (nothing rescaled), in the kept colour.
    const std::vector<std::string> log = SplitLines(out.str());
    const std::size_t start = LastRunStart(log, 900);
    // The log index of the label of kept run 1 within the last run, or -1 if it was not drawn,
    // which the assertion below turns into a failure before the index is used.
    const long firstLabel = [&] {
        for (std::size_t i = start; i < log.size(); ++i)
            if (log[i].rfind("text ", 0) == 0 && log[i].find("\"1: ") != std::string::npos)
                return static_cast<long>(i);
        return -1L;
    }();
    ASSERT_GT(firstLabel, 0);
    const std::string kc = Hex(TracePalettes[0].KeptColor);
    // (The last line before the first label is its leader.)
    const std::vector<TLine> dashes = LinesIn(log, start + 1, static_cast<std::size_t>(firstLabel) - 1);
    // Without enough dashes the loop below would pass while checking next to nothing.
    ASSERT_GT(dashes.size(), 20u);
    std::size_t onFirst = 0;
    for (const TLine& l : dashes) {
        ASSERT_EQ(l.Colour, kc);
        // Sample i is drawn at column 250 + i, so a column less 250 is the index of its sample: a
        // dash from 260 to 266 joins samples 10 and 16. The two assertions that follow keep these
        // indices within the run.
        const int c0 = l.X0 - 250, c1 = l.X1 - 250;
        ASSERT_GE(c0, 0);
        ASSERT_LT(c1, static_cast<int>(first.size()));
        // Both kept runs are drawn in the same colour, so the log does not tell whose dash this
        // is; it has to fit one of the two runs at both of its ends.
        const bool a = YOf(first[static_cast<std::size_t>(c0)]) == l.Y0 && YOf(first[static_cast<std::size_t>(c1)]) == l.Y1;
        const TSampleList& second = KeptRuns.Runs[1]->Record.Samples;
        const bool b = YOf(second[static_cast<std::size_t>(c0)]) == l.Y0 && YOf(second[static_cast<std::size_t>(c1)]) == l.Y1;
        ASSERT_TRUE(a || b) << l.X0 << " " << l.Y0 << " " << l.X1 << " " << l.Y1;
        onFirst += a;
    }
    // Dashes of run 2 alone would satisfy the check in the loop, so a number of them must fit run
    // 1 as well.
    EXPECT_GT(onFirst, 5u);
    // The live traces come after the labels: the first red segment.
    long live = -1;
    // Stops at the first red line after the label. If there is none, live stays -1 and the
    // comparison below fails.
    for (std::size_t i = static_cast<std::size_t>(firstLabel); i < log.size() && live < 0; ++i)
        if (log[i].rfind("line ", 0) == 0 && log[i].find(" #FF0000 ") != std::string::npos)
            live = static_cast<long>(i);
    EXPECT_GT(live, firstLabel);
}

// Keeps one run made at width 1000, then draws it at several widths on a canvas of its own,
// without a new run. A kept sample must stay at its column whatever the width; a narrower plot
// just shows fewer of them.
TEST(KeptRuns, DrawnOnTheLiveTimeAxisCutAtANarrowerPlot)
{
    std::ostringstream out;
    TReplaySession session(1000, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, "slider Gain3 5\nidle\nkeep\n"), "");
    const std::vector<TRunSample> kept = Copy(KeptRuns.Runs[0]->Record.Samples);
    // The plot begins at column 250. At width 251 its last column is 250 too, and at 200 it has no
    // column at all, so neither leaves room for a dash between two samples.
    for (int width : {1000, 700, 400, 251, 200}) {
        // DrawKeptRuns is given no width; it takes it from this global, which is why the test sets
        // it before each drawing and puts it back at the end.
        PlotGeometry.SavedClientWidth = width;
        std::ostringstream log;
        TRecordingCanvas canvas(log, "");
        DrawKeptRuns(canvas);
        const std::vector<std::string> lines = SplitLines(log.str());
        const auto label = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("text ", 0) == 0; });
        // The line just before the first label is that label's leader, not a dash, hence the - 1.
        // For an empty log, 0 - 1 wraps round to the largest size_t, and LinesIn then stops at the
        // log's end.
        const std::vector<TLine> dashes = LinesIn(lines, 0, static_cast<std::size_t>(label - lines.begin()) - 1);
        if (width <= 251) {
            EXPECT_TRUE(dashes.empty()) << width;
            continue;
        }
        ASSERT_FALSE(dashes.empty()) << width;
        // Each end must show the kept sample of its own column. The last dash may end up to 20
        // pixels short of the edge or of the run's last sample, since a gap of the pattern can
        // fall there.
        for (const TLine& l : dashes) {
            ASSERT_LE(l.X1, width - 1) << width;
            ASSERT_EQ(l.Y0, YOf(kept[static_cast<std::size_t>(l.X0 - 250)])) << width;
            ASSERT_EQ(l.Y1, YOf(kept[static_cast<std::size_t>(l.X1 - 250)])) << width;
        }
        // Cut at the plot's edge, not earlier.
        EXPECT_GE(dashes.back().X1, std::min(width - 1, 250 + static_cast<int>(kept.size()) - 1) - 20) << width;
    }
    // Gives the global back the width of the session, which is still alive here.
    PlotGeometry.SavedClientWidth = 1000;
}

// The label boxes of the last run's kept runs.
struct TBox {
    int Left, Top, Right, Bottom;
};

// Checks the labels twice for each case: as KeptRunLabels computes them for the live run, and as a
// count of the label texts that the last run drew.
TEST(KeptRuns, LabelsNeverOverlapAndStayInThePlot)
{
    // Scripts whose kept runs end together (eight settling on the step; the
    // same run kept eight times; small steps near the zero line; a step at
    // the top), at sizes from small to large.
    struct TCase {
        const char* Name;
        std::string Keeps;
        int Width, Height;
    };
    std::string settle, same, top, low;
    // Eight rounds fill the kept runs to their limit without pushing one out. Gain3 goes from 20
    // to 55 in settle, Gain2 from 10 to 94 in top, and the step reference alternates between 98
    // and 99 in low.
    for (int i = 0; i < 8; ++i) {
        settle += "slider Gain3 " + std::to_string(20 + 5 * i) + "\nidle\nkeep\n";
        same += "idle\nkeep\n";
        top += "slider Stepreference 0\nslider Gain2 " + std::to_string(10 + 12 * i) + "\nidle\nkeep\n";
        low += "slider Stepreference " + std::to_string(98 + i % 2) + "\nslider Gain3 " + std::to_string(10 + 3 * i) +
               "\nidle\nkeep\n";
    }
    const TCase cases[] = {
        {"settle", settle, 1280, 800}, {"same", same, 700, 560}, {"top", top, 800, 600},
        {"low", low, 800, 600},        {"settle small", settle, 420, 240},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream out;
        TReplaySession session(c.Width, c.Height, out);
        session.Start();
        // The idle at the end makes the live run that draws all eight kept runs; each round above
        // ends with its keep.
        ASSERT_EQ(RunLines(session, c.Keeps + "idle\n"), "");
        ASSERT_EQ(KeptRuns.Runs.size(), 8u);
        // Label i belongs to kept run i, and the checks below index both lists together.
        const std::vector<TKeptLabel> labels = KeptRunLabels(LiveRunParameters());
        ASSERT_EQ(labels.size(), 8u);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const TKeptLabel& a = labels[i];
            EXPECT_GE(a.Top, 0);
            EXPECT_LE(a.Top + a.Height, c.Height);
            EXPECT_LE(a.Left + a.Width, c.Width);
            // The leader ends on its own trace.
            const TSampleList& s = KeptRuns.Runs[i]->Record.Samples;
            // TraceX is a column of the window, so taking off PlotLeft gives the sample's index,
            // and the leader must end on that sample's row.
            EXPECT_EQ(a.TraceY, YOf(s[static_cast<std::size_t>(a.TraceX - PlotLeft)]));
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                const TKeptLabel& b = labels[j];
                // The boxes must be apart in height even where their columns differ, which is
                // stricter than not overlapping. Boxes that just touch are allowed.
                EXPECT_TRUE(a.Top + a.Height <= b.Top || b.Top + b.Height <= a.Top) << i << " and " << j;
            }
        }
        // And drawn there: the boxes of the draw log's label texts.
        const std::vector<std::string> log = SplitLines(out.str());
        // Label texts are told by the ": " after the run's number, as in "1: Kv 20 -> 75". Another
        // text with ": " in the last run would upset this count.
        int texts = 0;
        for (std::size_t i = LastRunStart(log, c.Width); i < log.size(); ++i)
            if (log[i].rfind("text ", 0) == 0 && log[i].find(": ") != std::string::npos)
                ++texts;
        EXPECT_EQ(texts, 8);
    }
}

// StackLabels gets the wanted middles of the labels, their height 14 and the bounds 2 and 598, and
// gives the top of each. A middle of 100 gives the top 100 - 7 = 93, and neighbours lie at least
// 15 apart, the height and one pixel.
TEST(KeptRuns, StackedLabelsKeepTheirPlacesWhereTheyFit)
{
    struct TCase {
        std::vector<int> Wanted;
        std::vector<int> Tops; // empty: only no overlap and the bounds
    };
    // At the lower edge the last possible top is 598 - 14 = 584, so of two labels wanted at 600
    // one gets 584 and the other moves up to 569. At the upper edge the tops start at 2 and go on
    // in steps of 15.
    const TCase cases[] = {
        {{100, 200, 300}, {93, 193, 293}},   // apart: each where it wants
        {{100, 100}, {93, 108}},             // equal: the first above
        {{300, 100}, {293, 93}},             // the order given kept
        {{0, 0, 0}, {2, 17, 32}},            // at the top edge
        {{600, 600}, {569, 584}},            // at the bottom edge (2..598)
        {std::vector<int>(8, 240), {}},      // eight on one value
        {std::vector<int>(40, 240), {}},     // more than fit: from the top
    };
    for (const TCase& c : cases) {
        const std::vector<int> tops = StackLabels(c.Wanted, 14, 2, 598);
        ASSERT_EQ(tops.size(), c.Wanted.size());
        if (!c.Tops.empty()) {
            EXPECT_EQ(tops, c.Tops);
        }
        // The tops come back in the order of Wanted, which need not be their order on the plot, so
        // a sorted copy is used to compare neighbours.
        std::vector<int> sorted = tops;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size(); ++i)
            EXPECT_GE(sorted[i] - sorted[i - 1], 15);
        EXPECT_GE(sorted.front(), 2);
        // The lower bound holds just where the stack fits into the 596 pixels between the bounds.
        // Eight labels need 8 * 15 = 120 and are checked; forty need 600 and may run past it.
        if (c.Wanted.size() * 15 <= 596) {
            EXPECT_LE(sorted.back() + 14, 598);
        }
    }
}

// Kept runs are numbered by their place in the list. When the oldest goes, the others move down by
// one, so the ninth run kept is announced as run 8 again.
TEST(KeptRuns, TheNinthLetsTheOldestGoAndSaysSo)
{
    std::string script;
    for (int i = 1; i <= 9; ++i)
        script += "slider Gain3 " + std::to_string(10 * i) + "\nidle\nkeep\n";
    const TReplayResult r = Replay(script + "idle\n", 800, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> notices = LinesStartingWith(r.Lines(), "notice ");
    // Each keep gives one notice, so index 7 is the eighth keep, which still fits, and index 8 is
    // the first that pushes a run out.
    ASSERT_EQ(notices.size(), 9u);
    EXPECT_EQ(notices[7], "notice \"Kept run 8 (position gain 8, velocity gain 75), 8 of 8.\"");
    EXPECT_EQ(notices[8], "notice \"Kept run 8 (position gain 9, velocity gain 75), 8 of 8. The oldest, run 1 "
                          "(position gain 1, velocity gain 75), was let go: at most 8 runs are kept.\"");
    ASSERT_EQ(KeptRuns.Runs.size(), 8u);
    // Run 1 with gain 1 is gone, so the list holds the gains 2 to 9 from the oldest to the newest.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(KeptRuns.Runs[static_cast<std::size_t>(i)]->Record.Parameters.PosGain, i + 2);
}

// A keep or remove that cannot be done is no script error: the replay still ends with status 0,
// and the refusal is a notice.
TEST(KeptRuns, RemoveAndClearAndWhatIsRefused)
{
    struct TCase {
        const char* Script;
        std::vector<double> Left; // the kept runs' position gains after it
        const char* LastNotice;
    };
    // The gains left show which runs stayed: after remove-kept 1 the run with gain 4 remains. A
    // kept sweep is stored apart from the runs, so those cases expect an empty list. In the case
    // without an idle after the click, the sweep is not finished when keep comes.
    const TCase cases[] = {
        {"keep\n", {}, "There is no finished run to keep yet."},
        {"idle\nkeep\nslider Gain3 40\nidle\nkeep\nremove-kept 1\n", {4}, "Removed kept run 1 (position gain 1.5, velocity gain 75); 1 kept."},
        {"idle\nkeep\nslider Gain3 40\nidle\nkeep\nremove-kept 3\n", {1.5, 4}, "There is no kept run 3: runs 1 to 2 are kept."},
        {"idle\nkeep\nslider Gain3 40\nidle\nkeep\nclear-kept\n", {}, "Cleared the 2 kept runs."},
        {"clear-kept\n", {}, "No run is kept."},
        {"remove-kept 1\n", {}, "No run is kept."},
        {"idle\nclick TargetPos\nidle\nkeep\n", {},
         "Kept the sweep of TARGET TO POSITION (position gain 1.5, velocity gain 75): the next sweeps of it draw it behind theirs."},
        {"idle\nclick TargetPos\nkeep\n", {}, "Only a finished sweep is kept."},
        {"idle\nkeep\nclick TargetPos\nidle\nkeep\nclear-kept\n", {}, "Cleared the 1 kept runs and the kept sweep."},
        // A run that fails far to the right (see TimePlotHold).
        {"slider Spring 500\nclick Button3\nidle\nkeep\n", {}, "A run that stopped with an error is not kept."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        // Character 7 is the first after "slider ", so just the script that begins with "slider
        // Spring" gets the very wide window; its run needs that many columns to reach the place
        // where it fails.
        const TReplayResult r = Replay(c.Script, c.Script[0] == 's' && c.Script[7] == 'S' ? 21225 : 800, 600);
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::vector<double> left;
        for (const auto& k : KeptRuns.Runs)
            left.push_back(k->Record.Parameters.PosGain);
        EXPECT_EQ(left, c.Left);
        const std::vector<std::string> notices = LinesStartingWith(r.Lines(), "notice ");
        ASSERT_FALSE(notices.empty());
        // The keeps earlier in a script give notices too, so the one that counts is the last.
        EXPECT_EQ(notices.back(), std::string("notice \"") + c.LastNotice + "\"");
    }
}

// These lines are refused as script errors. The number is checked against the fixed range 1..8,
// not against the runs kept: 9 is an error here, while 3 with two runs kept is a notice in the
// test above.
TEST(KeptRuns, BadScriptLines)
{
    struct TCase {
        const char* Line;
        const char* Reason;
    };
    const TCase cases[] = {
        {"keep now", "line 1: extra words after keep"},
        {"clear-kept all", "line 1: extra words after clear-kept"},
        {"remove-kept", "line 1: remove-kept needs the number of a kept run"},
        {"remove-kept 0", "line 1: kept run 0 outside 1..8"},
        {"remove-kept 9", "line 1: kept run 9 outside 1..8"},
        {"remove-kept x", "line 1: kept run \"x\" is not an integer"},
        {"remove-kept 1 2", "line 1: extra words after remove-kept 1"},
    };
    for (const TCase& c : cases) {
        const TReplayResult r = Replay(std::string(c.Line) + "\n");
        EXPECT_EQ(r.Status, ReplayBadScript) << c.Line;
        EXPECT_EQ(r.Err, std::string(c.Reason) + "\n");
    }
}

// "overshoot 12.40 % → 4.10 %, −8.30 points" for every measure of every
// kept run, worked out here from each run's own measurements.
TEST(KeptRuns, TheComparisonTableGivesEachMeasureAndItsDifference)
{
    // One position of Gain2 is 5 of velocity gain, so the kept runs have 20, 40 and 40, the third
    // with a spring as well, and the live run has 75 with the spring back at 0.
    const TReplayResult r = Replay("slider Gain3 100\nslider Mass 50\nslider Gain2 4\nidle\nkeep\nslider Gain2 8\nidle\n"
                                   "keep\nslider Spring 30\nidle\nkeep\nslider Gain2 15\nslider Spring 0\nidle\n",
                                   1280, 800);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TStepMeasures live = MeasureStep(TimePlotRecord);
    const std::string text = ComparisonText(live);
    const std::vector<std::string> rows = SplitLines(text);
    // Two heading lines, the live run and one row for each kept run, here 2 + 1 + 3 = 6; kept run
    // k, counted from 0, is therefore in rows[3 + k].
    ASSERT_EQ(rows.size(), 2u + 1 + KeptRuns.Runs.size()) << text;
    EXPECT_EQ(rows[2].rfind("run 0 (live): final value ", 0), 0u) << rows[2];
    // Builds one side of a cell. A unit that begins with "%" is cut down to the sign, and a
    // measure the run does not have gives its reason in place of a number.
    auto value = [](const TMeasure& m, const TMeasureRow& row) {
        const std::string unit = row.Unit[0] == '%' ? "%" : row.Unit;
        return m.Exists ? FixedText(m.Value, row.Digits) + " " + unit : m.Missing;
    };
    int differences = 0;
    for (std::size_t k = 0; k < KeptRuns.Runs.size(); ++k) {
        const std::string& row = rows[3 + k];
        const TStepMeasures& kept = KeptRuns.Runs[k]->Measures;
        EXPECT_EQ(row.rfind("run " + std::to_string(k + 1) + " (", 0), 0u) << row;
        for (const TMeasureRow& m : StepMeasureRows) {
            // Field is a pointer to a member, so one row of StepMeasureRows picks the same measure
            // from both runs.
            const TMeasure &a = kept.*m.Field, &b = live.*m.Field;
            std::string cell = std::string(m.Name) + " " + value(a, m) + " \u2192 " + value(b, m);
            if (a.Exists && b.Exists) {
                // Live less kept, so a plus means that the live run has the larger value. If
                // either run lacks the measure, the cell ends without a difference.
                const double d = b.Value - a.Value;
                std::string size = FixedText(std::fabs(d), m.Digits);
                // Zero is judged after rounding: with two digits a difference of 0.004 reads
                // "0.00" and gets the plus-minus sign, not a plus.
                const bool zero = size == FixedText(0, m.Digits);
                cell += std::string(", ") + (zero ? "\u00B1" : d < 0 ? "\u2212" : "+") + size + " " +
                        (m.Unit[0] == '%' ? "points" : m.Unit);
                differences += !zero;
            }
            EXPECT_NE(row.find(cell), std::string::npos) << cell << "\n in " << row;
        }
    }
    // Makes sure that the runs really differ; a table full of zero differences would leave the
    // signs untested.
    EXPECT_GT(differences, 6);
    // Just the parameters that differ from the live run are named. The semicolon right after 75
    // shows that nothing follows velocity gain for run 1, while run 3 names its spring rate too.
    EXPECT_NE(rows[3].find("(dashed): velocity gain 20 \u2192 75; "), std::string::npos) << rows[3];
    EXPECT_NE(rows[5].find("(dash-dot): velocity gain 40 \u2192 75, spring rate "), std::string::npos) << rows[5];
    // In the measurements as the windows show them.
    EXPECT_NE(CurrentMeasurementsText().find(text), std::string::npos);
}

// Slider position 95 gives a position gain of 9.5, a number with a fraction, so the separator
// shows in the parameters as well as in the measures.
TEST(KeptRuns, TheComparisonTableWithTheLocalesSeparator)
{
    const TReplayResult r = Replay("slider Gain3 100\nslider Mass 50\nslider Gain2 8\nidle\nkeep\nslider Gain3 95\nidle\n", 1280, 800);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string text = ComparisonText(MeasureStep(TimePlotRecord), ",");
    EXPECT_NE(text.find("position gain 10 \u2192 9,5; "), std::string::npos) << text;
    EXPECT_NE(text.find(" s, +0,"), std::string::npos) << text;
    // Looks for a point between two digits; a full stop in the text may stay. The loop leaves out
    // the first and last characters so that both neighbours exist. The casts matter because the
    // text holds UTF-8 bytes, which can be negative as char, and isdigit must not get those.
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        ASSERT_FALSE(text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                     std::isdigit(static_cast<unsigned char>(text[i + 1])))
            << text.substr(i - 10, 20);
}

TEST(KeptRuns, ThePlotsWordsSayWhatChangedSinceTheLatestKeptRun)
{
    struct TCase {
        const char* Script;
        const char* Words; // what the words begin with
        bool OvershootDown;
    };
    // The first two cases are the same pair of runs in opposite order, so the numbers change
    // places, and "sooner" becomes "later" with the same 0.852 s. The third changes two gains, and
    // both must be named.
    const TCase cases[] = {
        // Less velocity gain: more overshoot, then more of it.
        {"slider Gain3 100\nslider Mass 50\nslider Gain2 4\nidle\nkeep\nslider Gain2 8\nidle\n",
         "Compared with the kept run at velocity gain 20: overshoot down from 36.0 % to 21.7 %, settling 0.852 s sooner.", true},
        {"slider Gain3 100\nslider Mass 50\nslider Gain2 8\nidle\nkeep\nslider Gain2 4\nidle\n",
         "Compared with the kept run at velocity gain 40: overshoot up from 21.7 % to 36.0 %, settling 0.852 s later.", false},
        {"slider Gain3 100\nslider Mass 50\nslider Gain2 8\nidle\nkeep\nslider Gain2 4\nslider Gain3 90\nidle\n",
         "Compared with the kept run at position gain 10 and velocity gain 40: overshoot up from ", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        const TReplayResult r = Replay(c.Script, 1280, 800);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string words = PlotDescription();
        const std::size_t at = words.find("Compared with");
        ASSERT_NE(at, std::string::npos) << words;
        // Compares no more than the length of the expected words, so a case may stop before the
        // numbers, as the third does.
        EXPECT_EQ(words.substr(at, std::strlen(c.Words)), c.Words) << words;
        // The words speak of the latest kept run, hence back(). The measured values then confirm
        // the direction that the words give.
        const TStepMeasures live = MeasureStep(TimePlotRecord), &kept = KeptRuns.Runs.back()->Measures;
        ASSERT_TRUE(live.Overshoot.Exists && kept.Overshoot.Exists);
        EXPECT_EQ(live.Overshoot.Value < kept.Overshoot.Value, c.OvershootDown);
        ASSERT_TRUE(live.SettlingTime.Exists && kept.SettlingTime.Exists);
        const bool sooner = live.SettlingTime.Value < kept.SettlingTime.Value;
        EXPECT_NE(words.find(sooner ? " s sooner" : " s later"), std::string::npos) << words;
    }
    // No kept run: the words as before.
    const TReplayResult r = Replay("idle\n", 800, 600);
    // The last replay in the loop ended with a run kept, so this also shows that a new replay
    // begins without it.
    EXPECT_EQ(PlotDescription().find("Compared"), std::string::npos);
}

TEST(KeptRuns, TheDataTableHoldsEveryRunNumberedAndIsUnchangedWithoutThem)
{
    const TReplayResult r = Replay("idle\nkeep\nslider Gain3 40\nidle\nkeep\nslider Gain3 5\nidle\n", 600, 400);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string plain = TimePlotTable(TimePlotRecord);
    const std::string all = CurrentDataCsv();
    const std::vector<std::string> a = SplitLines(plain), b = SplitLines(all);
    const std::size_t n = TimePlotRecord.Samples.size();
    // All three runs were made at the same width and have n samples each, and the header comes
    // once.
    ASSERT_EQ(b.size(), 1 + 3 * n);
    EXPECT_EQ(b[0], "run," + a[0]);
    for (std::size_t i = 1; i <= n; ++i)
        ASSERT_EQ(b[i], "0," + a[i]);
    // Each kept run's rows: the table of its own record, numbered.
    for (std::size_t k = 0; k < 2; ++k) {
        // With the header at row 0 and the live run in rows 1 to n, kept run 1 fills n + 1 to 2n
        // and run 2 fills 2n + 1 to 3n. Counting i from 1 skips the header of the run's own table.
        const std::vector<std::string> own = SplitLines(TimePlotTable(KeptRuns.Runs[k]->Record));
        for (std::size_t i = 1; i <= n; ++i)
            ASSERT_EQ(b[k * n + n + i], std::to_string(k + 1) + "," + own[i]);
    }
    // Without kept runs the run column goes too, so the table begins with the time again.
    ASSERT_EQ(Replay("clear-kept\nidle\n", 600, 400).Status, 0);
    EXPECT_EQ(CurrentDataCsv(), TimePlotTable(TimePlotRecord));
    EXPECT_EQ(CurrentDataCsv().rfind("time (s),", 0), 0u);
}

// The report figure: each kept run's position behind the live curves in the
// position chart, dashed as on the plot, its plot label in the legend; the
// figure without kept runs as before.
TEST(KeptRuns, TheReportFigureDrawsTheKeptRunsWithTheirLabelsInTheLegend)
{
    const TReplayResult r = Replay("slider Gain3 100\nslider Mass 50\nslider Gain2 4\nidle\nkeep\nslider Gain2 8\nidle\n"
                                   "keep\nslider Gain2 15\nidle\n",
                                   1280, 800);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // TimePlotReport draws the record alone, even while runs are kept, and so gives the figure to
    // compare with; CurrentReport adds the kept runs.
    const TReportFigure plain = TimePlotReport(TimePlotRecord, EstimateTextBox);
    const TReportFigure f = CurrentReport(EstimateTextBox);
    ASSERT_EQ(f.Charts[0].Curves.size(), plain.Charts[0].Curves.size() + 2);
    std::vector<std::string> texts;
    for (const TFigureOp& op : f.Ops)
        if (op.Kind == TFigureOp::TKind::Text)
            texts.push_back(op.Text);
    // The kept curves stand before the live ones in the list, so curve k is kept run k + 1 and the
    // live curves begin at index 2.
    for (std::size_t k = 0; k < 2; ++k) {
        const TReportCurve& c = f.Charts[0].Curves[k];
        const TRunRecord& kept = KeptRuns.Runs[k]->Record;
        EXPECT_EQ(c.Name, KeptRunLabel(static_cast<int>(k + 1), kept.Parameters, TimePlotRecord.Parameters));
        EXPECT_EQ(c.Name, k == 0 ? "1: Kv 20 -> 75" : "2: Kv 40 -> 75");
        EXPECT_EQ(c.Dash.size(), static_cast<std::size_t>(KeptRunDashes[k].Count));
        // Data holds pairs of x and y, two numbers for each sample, so Data[1] is the first
        // position and back() the last.
        ASSERT_EQ(c.Data.size(), 2 * kept.Samples.size());
        EXPECT_EQ(c.Data[1], kept.Samples[0].MassPosition);
        EXPECT_EQ(c.Data.back(), kept.Samples[kept.Samples.size() - 1].MassPosition);
        // The label must be among the figure's texts exactly once, as its legend entry.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.Name), 1) << c.Name;
    }
    // The live curves as without kept runs, after them.
    for (std::size_t i = 0; i < plain.Charts[0].Curves.size(); ++i)
        EXPECT_EQ(f.Charts[0].Curves[2 + i].Data, plain.Charts[0].Curves[i].Data);
    ASSERT_EQ(Replay("clear-kept\n", 800, 600).Status, 0);
    const TReportFigure none = CurrentReport(EstimateTextBox);
    const TReportFigure alone = TimePlotReport(TimePlotRecord, EstimateTextBox);
    ASSERT_EQ(none.Ops.size(), alone.Ops.size());
}

// A kept sweep: a copy of the sweep it was taken from, drawn grey and dashed
// behind the next sweep of the same path (each dash on the line between two
// of its points as the sweep placed them), its gains under the title; not
// behind another path's sweep, and gone after clear-kept.
TEST(KeptRuns, AKeptSweepIsDrawnBehindTheNextSweepOfItsPath)
{
    struct TCase {
        const char* Next; // after the kept sweep, back on the time plot
        bool Drawn;
    };
    const TCase cases[] = {
        {"slider Gain3 40\nclick TargetPos\nidle\n", true},
        {"slider Gain3 40\nclick ErrPos\nidle\n", false},
        {"clear-kept\nclick TargetPos\nidle\n", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Next);
        std::ostringstream out;
        TReplaySession session(1000, 600, out);
        session.Start();
        ASSERT_EQ(RunLines(session, "idle\nclick TargetPos\nidle\n"), "");
        // The next sweep fills SweepRecord anew, so its points are copied before that.
        const std::vector<TSweepPoint> first = SweepRecord.Points;
        // The second click leaves the sweep for the time plot, where the scripts in Next begin.
        ASSERT_EQ(RunLines(session, "keep\nclick TargetPos\n"), "");
        ASSERT_TRUE(KeptSweep.Kept);
        ASSERT_EQ(KeptSweep.Record.Points.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(KeptSweep.Record.Points[i].GainDb, first[i].GainDb);
            EXPECT_EQ(KeptSweep.Record.Points[i].PhaseLag, first[i].PhaseLag);
        }
        // The first sweep is in the log as well; counting its lines here limits the checks to what
        // Next draws.
        const std::size_t before = SplitLines(out.str()).size();
        ASSERT_EQ(RunLines(session, c.Next), "");
        const std::vector<std::string> log = SplitLines(out.str());
        const std::vector<TLine> lines = LinesIn(log, before, log.size());
        std::vector<TLine> grey;
        for (const TLine& l : lines)
            if (l.Colour == Hex(KeptSweepColor))
                grey.push_back(l);
        // The caption gives the gains of the kept sweep, position gain 1.5, although the slider
        // has moved to 4 for the new one.
        const bool caption = std::any_of(log.begin() + static_cast<long>(before), log.end(), [](const std::string& l) {
            return l.find("\"kept (grey): Kp 1.5, Kv 75\"") != std::string::npos;
        });
        EXPECT_EQ(caption, c.Drawn);
        if (!c.Drawn) {
            EXPECT_TRUE(grey.empty()) << grey.size();
            continue;
        }
        ASSERT_GT(grey.size(), 30u);
        // Each dash's ends on a line between two neighbouring kept points of
        // one chart (the gain or the phase), within the rounding of a pixel.
        std::vector<std::pair<double, double>> pts[3][2];
        for (const TSweepPoint& p : first) {
            // Works out the pixels apart from the drawing code. A decade of frequency is 75
            // columns: 0.1 falls on column 350 and 1 on 425. The charts are 195 rows apart. In
            // chart 0 a gain of 0 dB is at row 170 and 10 dB at 150, and a phase lag of 90 is at
            // 90 + 80 = 170.
            const double x = std::round(75 * std::log10(10 * p.AngularFrequency)) + 350;
            pts[p.Chart][0].push_back({x, 195.0 * p.Chart + 170 - 2 * std::round(p.GainDb)});
            pts[p.Chart][1].push_back({x, std::round(p.PhaseLag * 320 / 360) + 195.0 * p.Chart + 90});
        }
        // A dash may begin and end between two sweep points, so its ends are tested against the
        // segments, not the points. Charts and curves are kept apart so that no segment joins two
        // of them.
        auto onALine = [&](double x, double y) {
            for (auto& chart : pts)
                for (auto& curve : chart)
                    for (std::size_t i = 1; i < curve.size(); ++i) {
                        const auto [ax, ay] = curve[i - 1];
                        const auto [bx, by] = curve[i];
                        const double len = std::hypot(bx - ax, by - ay);
                        // The distance from the point to the line through both ends, in pixels; t
                        // below is the place along it, 0 at the first end and 1 at the second. If
                        // two neighbours share a pixel, len is 0 and both values are NaN, so the
                        // comparison fails and the search goes on.
                        const double cross = std::fabs((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / len;
                        const double t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (len * len);
                        if (cross <= 1.0 && t >= -0.01 && t <= 1.01)
                            return true;
                    }
            return false;
        };
        for (const TLine& l : grey) {
            EXPECT_TRUE(onALine(l.X0, l.Y0)) << l.X0 << " " << l.Y0;
            EXPECT_TRUE(onALine(l.X1, l.Y1)) << l.X1 << " " << l.Y1;
        }
        // Behind: each row's kept lines before that row's first red point.
        const auto firstGrey = std::find_if(log.begin() + static_cast<long>(before), log.end(),
                                            [](const std::string& l) { return l.find(" #6E6E6E ") != std::string::npos; });
        // Red is the colour of the new sweep's own points, so the first grey entry must come
        // earlier in the log than the first red line.
        const auto firstRed = std::find_if(log.begin() + static_cast<long>(before), log.end(), [](const std::string& l) {
            return l.rfind("line ", 0) == 0 && l.find(" #FF0000 ") != std::string::npos;
        });
        EXPECT_LT(firstGrey, firstRed);
    }
}

} // namespace
