// The report figure made from the kept records: its axes' ticks, the text a
// reader finds in its SVG (axes' names with units, tick labels, the legend,
// the parameters, why a record is not whole), its curves' points mapped back
// through the axes to the records' values, and the replay's --report-svg
// and --report-pdf writing the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/ReportFigure.h"
#include "common/ReportChart.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"
#include "support/ReplayRun.h"
#include "support/TempDir.h"
#include "timeplot/RunRecord.h"
#include "timeplot/Traces.h"

namespace {

// Gives the labels in the axis's own order, so comparing with a list checks their wording, their
// number and their sequence at once.
std::vector<std::string> TickTexts(const TReportAxis& axis)
{
    std::vector<std::string> out;
    for (const TReportTick& t : axis.Ticks)
        out.push_back(t.Text);
    return out;
}

TEST(ReportChart, AxesTakeWholeStepsOfOneTwoOrFive)
{
    // Most bounds the steps, not the ticks: for -310 to 5400 with Most 4, steps of 1000 would need
    // seven from -1000 to 6000, so the step is 2000 and four steps carry five ticks. The axis is
    // widened outward to whole steps, never cut to the data.
    const struct {
        double Low, High;
        int Most;
        std::vector<std::string> Ticks;
    } cases[] = {
        {0, 3.745, 10, {"0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}},
        {0, 120, 8, {"0", "20", "40", "60", "80", "100", "120"}},
        {-310, 5400, 4, {"-2000", "0", "2000", "4000", "6000"}},
        {-24.6, 0, 6, {"-25", "-20", "-15", "-10", "-5", "0"}},
        {0.013, 0.0405, 4, {"0.01", "0.02", "0.03", "0.04", "0.05"}},
        {0, 0, 4, {"-1.0", "-0.5", "0", "0.5", "1.0"}},                        // no extent: a unit around the value
        {7, 7, 4, {"6.0", "6.5", "7.0", "7.5", "8.0"}},
        {NAN, 3, 4, {"0", "0.5", "1.0"}},                  // nothing finite: 0 to 1
        {5, -5, 4, {"-5", "0", "5"}}, // ends in either order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Low) + " to " + std::to_string(c.High));
        const TReportAxis a = NiceAxis(c.Low, c.High, c.Most, "x");
        EXPECT_EQ(TickTexts(a), c.Ticks);
        // Looser than the table on purpose of a general bound: with Most 4 it allows ten ticks,
        // where the rows list at most five. The cast keeps the comparison between unsigned values.
        EXPECT_LE(a.Ticks.size(), static_cast<std::size_t>(c.Most + 1) * 2);
        // The axis must begin and end exactly on a tick, with no tolerance: a low of -24.6 gives a
        // Min of -25, the value of the first tick.
        EXPECT_EQ(a.Min, a.Ticks.front().Value);
        EXPECT_EQ(a.Max, a.Ticks.back().Value);
    }
    // A logarithmic axis is widened to whole powers of ten, so 13.2 goes up to 100 while 10 stays
    // where it is. Zero has no logarithm; with a low of 0 the axis is expected to start at 0.1,
    // two decades under the 10.
    EXPECT_EQ(TickTexts(DecadeAxis(0.1, 13.2, "w")), (std::vector<std::string>{"0.1", "1", "10", "100"}));
    EXPECT_EQ(TickTexts(DecadeAxis(1, 10, "w")), (std::vector<std::string>{"1", "10"}));
    EXPECT_EQ(TickTexts(DecadeAxis(0, 10, "w")), (std::vector<std::string>{"0.1", "1", "10"}));
    // The value is the first argument times ten to the power of the second: 25 and -2 give 0.25, 3
    // and 2 give 300. Whole numbers in keep binary rounding out of the label.
    EXPECT_EQ(TickText(25, -2), "0.25");
    EXPECT_EQ(TickText(-5, -1), "-0.5");
    EXPECT_EQ(TickText(3, 2), "300");
}

// The text of the SVG's <text> elements, XML's escapes undone.
std::vector<std::string> SvgTexts(const std::string& svg)
{
    std::vector<std::string> out;
    // The blank after the name keeps longer element names that begin with the same letters from
    // matching.
    for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        // The text starts after the first closing bracket of the opening tag, so this relies on
        // attribute values holding no bare one.
        const std::size_t start = svg.find('>', at) + 1, end = svg.find("</text>", start);
        std::string t = svg.substr(start, end - start);
        // The ampersand's escape must be undone last: "&amp;lt;" stands for the text "&lt;", and
        // undoing the ampersand first would turn it into "<". Each search goes on one character
        // after the replacement, so an ampersand just restored is not read again as the start of
        // an escape.
        for (const auto& [escape, c] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                        {"&quot;", "\""}, {"&amp;", "&"}})
            for (std::size_t k = t.find(escape); k != std::string::npos; k = t.find(escape, k + 1))
                t.replace(k, escape.size(), c);
        out.push_back(t);
    }
    return out;
}

// The points of each <polyline>, in the document's order.
std::vector<std::vector<double>> SvgPolylines(const std::string& svg)
{
    std::vector<std::vector<double>> out;
    for (std::size_t at = svg.find("<polyline points=\""); at != std::string::npos;
         at = svg.find("<polyline points=\"", at + 1)) {
        // 18 is the length of the text searched for, up to and including the opening quote. The
        // points must therefore be the element's first attribute, or the curve is not found at
        // all.
        const std::size_t start = at + 18, end = svg.find('"', start);
        std::string points = svg.substr(start, end - start);
        // With commas turned into blanks one stream reads both coordinates: "10,20 30,40" becomes
        // 10, 20, 30, 40. Each curve is thus a flat list of x and y in turn, with two numbers for
        // each point.
        for (char& c : points)
            if (c == ',')
                c = ' ';
        std::istringstream in(points);
        std::vector<double> p;
        for (double v; in >> v;)
            p.push_back(v);
        out.push_back(p);
    }
    return out;
}

// Matches any part of a text, so a label may carry more around it. It also means "1" is found
// inside "10"; where that matters, the sweep's test compares whole texts instead.
bool Has(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// A point of the figure back in the chart's units.
double BackX(const TReportChart& c, double px)
{
    // The share of the chart's width, 0 at the left edge and 1 at the right. On a logarithmic axis
    // the share applies to the exponent: from 0.1 to 100, a third of the way is 10 to the power 0,
    // which is 1.
    const double f = (px - c.Left) / c.Width;
    return c.X.Log ? std::pow(10.0, std::log10(c.X.Min) + f * (std::log10(c.X.Max) - std::log10(c.X.Min)))
                   : c.X.Min + f * (c.X.Max - c.X.Min);
}
// Pixels count downward and values upward, so the height is measured from the chart's lower edge,
// Top + Height. The Y axis is taken as linear in every chart.
double BackY(const TReportChart& c, double px) { return c.Y.Min + (c.Top + c.Height - px) / c.Height * (c.Y.Max - c.Y.Min); }

// Every chart's axes named, its ticks labelled, once each at least.
void ExpectAxesShown(const TReportFigure& f, const std::vector<std::string>& texts)
{
    for (const TReportChart& c : f.Charts) {
        EXPECT_TRUE(Has(texts, c.Y.Label)) << c.Y.Label;
        for (const TReportTick& t : c.Y.Ticks)
            EXPECT_TRUE(Has(texts, t.Text)) << c.Y.Label << ": " << t.Text;
    }
    // The X axis is looked for on the last chart only; the figure must have at least one chart for
    // this.
    const TReportChart& bottom = f.Charts.back();
    EXPECT_TRUE(Has(texts, bottom.X.Label));
    for (const TReportTick& t : bottom.X.Ticks)
        EXPECT_TRUE(Has(texts, t.Text)) << bottom.X.Label << ": " << t.Text;
}

// The polyline's first and last points, mapped back through the chart's
// axes, are the first and last of the values given (to the SVG's hundredth
// of a pixel).
void ExpectEnds(const TReportChart& c, const std::vector<double>& line, double x0, double y0, double x1, double y1)
{
    // Four numbers are two points, which the indexes below need. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_GE(line.size(), 4u);
    // A hundredth of a pixel rounded, in the axes' units (on a logarithmic
    // axis a ratio).
    const double dx = c.X.Log ? 0.006 * std::log(10.0) * std::log10(c.X.Max / c.X.Min) / c.Width
                              : 0.006 * (c.X.Max - c.X.Min) / c.Width;
    // Rounding to a hundredth moves a point by up to 0.005 pixel; 0.006 leaves a little room. For
    // an axis of 0 to 100 drawn 200 pixels high that allows 0.003.
    const double dy = 0.006 * (c.Y.Max - c.Y.Min) / c.Height;
    // On a logarithmic axis a shift in pixels is the same ratio everywhere, so the quotient is
    // compared with 1. A fixed difference would be too strict at the high end or too lax at the
    // low one.
    const auto expectX = [&](double px, double x) {
        if (c.X.Log)
            EXPECT_NEAR(BackX(c, px) / x, 1, dx);
        else
            EXPECT_NEAR(BackX(c, px), x, dx);
    };
    expectX(line[0], x0);
    EXPECT_NEAR(BackY(c, line[1]), y0, dy);
    expectX(line[line.size() - 2], x1);
    EXPECT_NEAR(BackY(c, line[line.size() - 1]), y1, dy);
}

TEST(ReportFigure, TimePlotHasItsTracesOnLabelledAxesWithALegendAndTheParameters)
{
    // The replay runs in this process and leaves its result in TimePlotRecord, which the figure
    // and the checks below read. It must come before them.
    const TReplayResult r = Replay("slider Gain3 40\nslider Spring 100\nidle\n", 1000, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_TRUE(TimePlotRecord.Complete);
    const TReportFigure f = CurrentReport(EstimateTextBox);
    EXPECT_EQ(f.Area.Width, ReportWidth);
    EXPECT_EQ(f.Area.Height, ReportHeight);
    EXPECT_EQ(f.Note, "");
    const std::string svg = CurrentReportBytes(OutputReportSvg, EstimateTextBox);
    const std::vector<std::string> texts = SvgTexts(svg);
    // The parameters appear as the model's values, not as slider positions: Gain3 at 40 reads as
    // position gain 4, Spring at 100 as spring 50. The velocity gain is not touched by the script.
    for (const char* part : {"time (s)", "position (px, up)", "velocity (px/s)", "force (model units)",
                             "position gain 4", "velocity gain 75", "spring 50", "controller on"})
        EXPECT_TRUE(Has(texts, part)) << part;
    // The blanks around the legend text are cut off before the search. A text of blanks alone
    // would make substr throw, so each trace needs a visible name.
    for (const TTrace& t : Traces) {
        std::string name = t.LegendText;
        name = name.substr(name.find_first_not_of(' '));
        name = name.substr(0, name.find_last_not_of(' ') + 1);
        EXPECT_TRUE(Has(texts, name)) << name;
    }
    ExpectAxesShown(f, texts);
    EXPECT_EQ(svg.find("crispEdges\"/>\n<polyline"), std::string::npos);

    // The four traces' polylines, in the charts' order (then the legend's
    // strokes): one point per sample, the ends the record's.
    const std::vector<std::vector<double>> lines = SvgPolylines(svg);
    ASSERT_EQ(lines.size(), 8u);
    const TSampleList& s = TimePlotRecord.Samples;
    ASSERT_GT(s.size(), 100u);
    const TRunSample &first = s[0], &last = s[s.size() - 1];
    // Target and position share the first chart, so four curves lie on three charts. The target is
    // not read from the sample itself but worked out by TargetOf from the record and the sample.
    const struct {
        int Chart;
        double First, Last;
    } traces[] = {
        {0, TargetOf(TimePlotRecord, first), TargetOf(TimePlotRecord, last)},
        {0, first.MassPosition, last.MassPosition},
        {1, first.MassVelocity, last.MassVelocity},
        {2, first.Force, last.Force},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Two numbers for each sample: no sample may be left out or merged when the curve is
        // drawn.
        EXPECT_EQ(lines[i].size(), 2 * s.size());
        ExpectEnds(f.Charts[static_cast<std::size_t>(traces[i].Chart)], lines[i], first.Time(), traces[i].First,
                   last.Time(), traces[i].Last);
    }
}

TEST(ReportFigure, SweepHasGainAndPhaseLagOfEachPlantOnALogarithmicAxis)
{
    // The first idle runs the time plot, the click switches to the sweep and the second idle runs
    // it.
    const TReplayResult r = Replay("idle\nclick TargetPos\nidle\n", 1000, 600);
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_TRUE(SweepRecord.Complete);
    const TReportFigure f = CurrentReport(EstimateTextBox);
    ASSERT_EQ(f.Charts.size(), 2u);
    EXPECT_TRUE(f.Charts[1].X.Log);
    const std::string svg = CurrentReportBytes(OutputReportSvg, EstimateTextBox);
    const std::vector<std::string> texts = SvgTexts(svg);
    for (const char* part : {"TARGET TO POSITION", "gain (dB)", "phase lag (deg", "angular frequency (rad/s)",
                             "position gain 1.5", "velocity gain 75"})
        EXPECT_TRUE(Has(texts, part)) << part;
    // Whole texts are compared here, because a search for a part would find "1" in "0.1" or "10".
    for (const char* tick : {"0.1", "1", "10"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), tick), texts.end()) << tick;
    for (const TTestPlant& p : TestPlants)
        EXPECT_TRUE(Has(texts, p.Title)) << p.Title;
    ExpectAxesShown(f, texts);

    // Gains of the three plants, then their lags, then the legend's strokes.
    const std::vector<std::vector<double>> lines = SvgPolylines(svg);
    ASSERT_EQ(lines.size(), 2u * TestPlantCount + TestPlantCount);
    for (int plant = 0; plant < TestPlantCount; ++plant) {
        SCOPED_TRACE(TestPlants[plant].Title);
        std::vector<TSweepPoint> points;
        // The record keeps the points of all plants in one list, with Chart telling whose each is.
        // Picking them out keeps their order, so front and back are the ends of the drawn curve.
        for (const TSweepPoint& p : SweepRecord.Points)
            if (p.Chart == plant)
                points.push_back(p);
        ASSERT_EQ(points.size(), 13u);
        const TSweepPoint &a = points.front(), &b = points.back();
        const std::vector<double>& gain = lines[static_cast<std::size_t>(plant)];
        // The lags follow all the gains, so a plant's lag curve stands TestPlantCount places after
        // its gain curve.
        const std::vector<double>& lag = lines[static_cast<std::size_t>(TestPlantCount + plant)];
        EXPECT_EQ(gain.size(), 26u);
        ExpectEnds(f.Charts[0], gain, a.AngularFrequency, a.GainDb, b.AngularFrequency, b.GainDb);
        ExpectEnds(f.Charts[1], lag, a.AngularFrequency, a.PhaseLag, b.AngularFrequency, b.PhaseLag);
    }
}

// A record that is not whole still gives the axes, and says why.
TEST(ReportFigure, WithoutAWholeRecordTheAxesStayAndALineSaysWhy)
{
    const struct {
        const char* Script;
        int Width;
        const char* Why;
    } cases[] = {
        {"", 800, "No time plot has run yet."},
        {"slider Gain2 0\nidle\nclick ErrForce\nidle\n", 800, "The sweep stopped: "},
        {"slider Spring 500\nclick Button3\nidle\n", 21225, "The run stopped early: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        if (*c.Script) {
            ASSERT_EQ(Replay(c.Script, c.Width, 600).Status, 0);
        } else {
            // The record outlives the tests that filled it, so the case of no run has to empty it
            // by hand. No replay has chosen a view here, which is why the time plot's report is
            // asked for directly below.
            TimePlotRecord = TRunRecord{};
        }
        const TReportFigure f = *c.Script ? CurrentReport(EstimateTextBox) : TimePlotReport(TimePlotRecord, EstimateTextBox);
        // Searching backward from position 0 can match only at the start, so the note must begin
        // with the reason.
        EXPECT_EQ(f.Note.rfind(c.Why, 0), 0u) << f.Note;
        const std::string error = ShowingSweep() ? SweepRecord.Error : TimePlotRecord.Error;
        // The record's own error must appear in the note too; an empty error is found in any text
        // and asks nothing.
        EXPECT_NE(f.Note.find(error), std::string::npos) << f.Note;
        // Drawn from this figure rather than through CurrentReportBytes, since the first case's
        // figure was not made by CurrentReport.
        const std::vector<std::string> texts = SvgTexts(FigureSvg(f.Ops, f.Area, {}, EstimateTextBox));
        EXPECT_TRUE(Has(texts, c.Why));
        ExpectAxesShown(f, texts);
        for (const TReportChart& chart : f.Charts) {
            // Min must be strictly below Max, as mapping a value to the axis divides by their
            // difference.
            EXPECT_TRUE(std::isfinite(chart.Y.Min) && std::isfinite(chart.Y.Max) && chart.Y.Min < chart.Y.Max);
            EXPECT_LE(chart.Y.Ticks.size(), 20u);
        }
        // Every point of every curve within its chart's frame.
        for (const TFigureOp& op : f.Ops)
            for (std::size_t i = 0; op.Kind == TFigureOp::TKind::Polyline && i + 1 < op.Points.size(); i += 2) {
                // Points are x and y in turn. The limits below are those of the whole page, and
                // the first point outside ends the test instead of reporting one failure for each.
                ASSERT_TRUE(std::isfinite(op.Points[i]) && std::isfinite(op.Points[i + 1]));
                ASSERT_GE(op.Points[i], 0);
                ASSERT_LE(op.Points[i], ReportWidth);
                ASSERT_GE(op.Points[i + 1], 0);
                ASSERT_LE(op.Points[i + 1], ReportHeight);
            }
    }
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps line ends as written, which a comparison of bytes needs. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// quorvel4-replay's report options write the bytes the core makes after the
// same session.
TEST(ReportFigure, TheReplayWritesTheCoresBytes)
{
    TTempDir dir;
    for (const char* script : {"slider Mass 30\nidle\n", "idle\nclick ErrPos\nidle\n"}) {
        SCOPED_TRACE(script);
        const std::string svg = dir.File("r.svg"), pdf = dir.File("r.pdf");
        const TReplayResult program =
            ReplayProgram(script, {"--client", "900x600", "--report-svg", svg, "--report-pdf", pdf});
        ASSERT_EQ(program.Status, 0) << program.Err;
        // The same script and client size as the program's run, but without report options. It
        // must come before the calls of CurrentReportBytes, which use the records it leaves.
        const TReplayResult here = Replay(script, 900, 600);
        EXPECT_EQ(program.Out, here.Out) << "the draw log is the same with the report";
        EXPECT_EQ(ReadAll(svg), CurrentReportBytes(OutputReportSvg, EstimateTextBox));
        EXPECT_EQ(ReadAll(pdf), CurrentReportBytes(OutputReportPdf, EstimateTextBox));
        // Equality alone would also hold for two empty results; this asks for a real PDF header at
        // the very start.
        EXPECT_EQ(ReadAll(pdf).rfind("%PDF-1.4", 0), 0u);
    }
}

} // namespace
