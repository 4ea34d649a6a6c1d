/*
 * Builds the report figure of the time plot or of the frequency sweep from its record.
 * TimePlotReport and SweepReport both turn the recorded points into curves, fit axes to them, fill
 * f.Charts and then append the drawing operations for heading, charts and legend to f.Ops.
 * CurrentReport picks one of the two by what is showing, and CurrentReportBytes has an output
 * format write the result. A curve's Data is a flat list of x and y in turn, and positions come
 * from the fixed layout numbers below.
 */
#include "app/ReportFigure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "frequency/TestPlants.h"
#include "model/HiddenValues.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/Palettes.h"
#include "timeplot/Traces.h"

namespace {

constexpr TColor NoteColour = RGB(0xB0, 0x00, 0x00);
constexpr int Margin = 16;
// The charts' frames leave room for the value labels on the left; the
// legend is a row under the heading.
constexpr int ChartLeft = 70, ChartRight = 780, LegendTop = 69;
// Leaves room for the live traces' legend row at 69 and for rows of kept runs at 84 and 97.
constexpr int FirstChartTop = 112;

// The curves' colours: the distinct palette's, which keep 3:1 contrast on
// white paper and stay apart for colour-blind eyes.
const TTracePalette& ReportPalette()
{
    const int i = FindTracePalette("distinct");
    // A negative index means the name was not found; the first palette is used then.
    return TracePalettes[i >= 0 ? i : 0];
}

// The trace's name in the legend: the table's legend line without its
// padding ("POSITION").
std::string TraceName(int trace)
{
    std::string s = Traces[trace].LegendText;
    // A text of spaces alone ends up empty: this line erases all of it, and in the next one npos +
    // 1 is 0.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

// The lowest and highest finite values of a curve's y, or NaNs.
void Extent(const std::vector<double>& data, double& low, double& high)
{
    // The y values are at the odd indexes: {0, 5, 1, 7} gives 5 and 7. The caller's low and high
    // are widened and not reset, so one range can be gathered over several curves. NaN in them
    // means that nothing has been found yet.
    for (std::size_t i = 1; i < data.size(); i += 2)
        if (std::isfinite(data[i])) {
            low = std::isnan(low) ? data[i] : std::min(low, data[i]);
            high = std::isnan(high) ? data[i] : std::max(high, data[i]);
        }
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The title, the parameters' line and the note at the top.
void DrawHeading(TReportFigure& f, const std::string& title, const std::string& parameters)
{
    AddReportText(f.Ops, Margin, 10, title, ReportTitlePixels, clBlack);
    AddReportText(f.Ops, Margin, 34, parameters, ReportTextPixels, clBlack);
    if (!f.Note.empty())
        AddReportText(f.Ops, Margin, 49, f.Note, ReportTextPixels, NoteColour);
}

TReportFigure Blank()
{
    TReportFigure f;
    f.Area = {0, 0, ReportWidth, ReportHeight};
    return f;
}

} // namespace

TReportFigure TimePlotReport(const TRunRecord& record, const TTextMeasure& measure, const TKeptRuns* kept)
{
    TReportFigure f = Blank();
    const TRunParameters& p = record.Parameters;
    // The first state that matches gives the note, so a run that ended with an error is reported
    // with its error even if it is also not complete.
    if (!record.Started)
        f.Note = "No time plot has run yet.";
    else if (!record.Error.empty())
        f.Note = "The run stopped early: " + record.Error + " (the samples before it are shown)";
    else if (!record.Complete)
        f.Note = "The run is not complete (the samples so far are shown).";

    const TTracePalette& palette = ReportPalette();
    // Makes one live trace's curve from the samples. The trace number also picks the colour, so
    // the palette's colours have to be in the order of the traces.
    const auto curve = [&](int trace) {
        TReportCurve c{TraceName(trace), palette.Colors[trace], 2, {}, {}};
        c.Data.reserve(2 * record.Samples.size());
        for (const TRunSample& s : record.Samples) {
            // The reference is got through TargetOf, from the record and the sample together; the
            // other three values are read from the sample directly.
            const double v = trace == RefTrace        ? TargetOf(record, s)
                             : trace == PositionTrace ? s.MassPosition
                             : trace == VelocityTrace ? s.MassVelocity
                                                      : s.Force;
            c.Data.push_back(s.Time());
            c.Data.push_back(v);
        }
        return c;
    };
    TReportCurve ref = curve(RefTrace), position = curve(PositionTrace);
    ref.Dash = {7, 4};
    // The axis needs a length even without a run, so it then goes from 0 to 1.
    const double shown = record.Started && p.PlottedTime > 0 ? p.PlottedTime : 1;
    const TReportAxis time = NiceAxis(0, shown, 10, "time (s)");

    // The reference and the position above, the velocity and the force on
    // scales of their own below.
    struct TPart {
        std::vector<TReportCurve> Curves;
        const char* Label;
        int Top, Height;
    };
    // The kept runs' positions behind the live curves, on the live run's
    // time axis (a longer one cut where it ends), each dashed as on the plot.
    std::vector<TReportCurve> above;
    std::vector<TReportCurve> keptCurves;
    if (kept)
        for (std::size_t i = 0; i < kept->Runs.size(); ++i) {
            const TRunRecord& k = kept->Runs[i]->Record;
            // The dash is chosen by the run's place in the list, so KeptRunDashes needs an entry
            // for each run that can be kept. The label counts from 1.
            const TDashPattern& d = KeptRunDashes[i];
            TReportCurve c{KeptRunLabel(static_cast<int>(i + 1), k.Parameters, p), ReportPalette().KeptColor, 1,
                           std::vector<double>(d.Lengths, d.Lengths + d.Count), {}};
            for (const TRunSample& s : k.Samples) {
                // Leaving the loop here relies on the samples being in order of time.
                if (s.Time() > p.PlottedTime)
                    break;
                c.Data.push_back(s.Time());
                c.Data.push_back(s.MassPosition);
            }
            // A copy is kept for the legend rows; the curve itself moves into the upper chart.
            keptCurves.push_back(c);
            above.push_back(std::move(c));
        }
    // The live curves are added last because the kept runs are to lie behind them.
    above.push_back(ref);
    above.push_back(position);
    const TPart parts[] = {
        {above, "position (px, up)", FirstChartTop, 134},
        {{curve(VelocityTrace)}, "velocity (px/s)", 270, 76},
        {{curve(ForceTrace)}, "force (model units)", 372, 76},
    };
    for (const TPart& part : parts) {
        TReportChart c;
        c.Left = ChartLeft;
        c.Width = ChartRight - ChartLeft;
        c.Top = part.Top;
        c.Height = part.Height;
        c.X = time;
        // The three charts share one time axis, so only the bottom one gets its labels. The test
        // compares addresses, which works only while the loop takes part by reference.
        c.XLabels = &part == &parts[2];
        // Starting from 0 and not from NaN keeps zero within the range: positions from 20 to 50
        // give NiceAxis 0 to 50.
        double low = 0, high = 0;
        for (const TReportCurve& k : part.Curves)
            Extent(k.Data, low, high);
        c.Y = NiceAxis(low, high, part.Height >= 100 ? 8 : 4, part.Label);
        c.Curves = part.Curves;
        f.Charts.push_back(std::move(c));
    }
    // A value flagged here is shown as HiddenValueText in place of its number. When the load mass
    // is hidden, the total mass is left out along with it.
    const THiddenValues& h = HiddenValues;
    const std::string parameters =
        record.Started
            ? "position gain " + ShownValue(h.PosGain, NumberText(p.PosGain)) + ", velocity gain " +
                  ShownValue(h.VelGain, NumberText(p.VelGain)) + ", load mass " +
                  (h.LoadMass ? std::string(HiddenValueText)
                              : NumberText(p.LoadMass) + " (total " + NumberText(p.TotalMass) + ")") +
                  ", spring " + ShownValue(h.SpringRate, NumberText(p.SpringRate)) + ", damping " +
                  ShownValue(h.DampingRate, NumberText(p.DampingRate)) + ", step " +
                  (h.StepHeight ? std::string(HiddenValueText) : NumberText(p.StepHeight) + " px") + " at " +
                  NumberText(StepTime) + " s, controller " + OnOff(p.Controlling)
            : "no parameters: no run";
    DrawHeading(f, "Quorvel4 step response", parameters);
    // The charts, the legend of the live traces in a row under the heading,
    // and the kept runs' in rows below it.
    std::vector<TReportCurve> legend;
    for (TReportChart& c : f.Charts) {
        DrawReportChart(c, measure, f.Ops);
        // The charts hold copies of the kept runs' curves, so these are recognised by name. A kept
        // run's label must therefore differ from the live traces' names, or that trace would be
        // missing from the legend.
        for (const TReportCurve& k : c.Curves)
            if (std::none_of(keptCurves.begin(), keptCurves.end(), [&k](const TReportCurve& x) { return x.Name == k.Name; }))
                legend.push_back(k);
    }
    DrawReportLegend(legend, ChartLeft, LegendTop, measure, f.Ops);
    int x = ChartLeft, y = LegendTop + 15;
    for (const TReportCurve& k : keptCurves) {
        std::vector<TFigureOp> probe;
        // Measures an entry by drawing it at 0 into a list that is thrown away: DrawReportLegend
        // returns the x where the next entry goes, which from 0 is the width.
        const int width = DrawReportLegend({k}, 0, 0, measure, probe);
        // An entry that would pass the right edge starts a new row: at x 600 with a width of 200
        // it would reach 800, past 780, so it goes to x 70 and 13 lower. The first test keeps an
        // entry wider than a whole row from leaving an empty row before it.
        if (x > ChartLeft && x + width > ChartRight) {
            x = ChartLeft;
            y += 13;
        }
        x = DrawReportLegend({k}, x, y, measure, f.Ops);
    }
    return f;
}

TReportFigure SweepReport(const TSweepRecord& record, const TTextMeasure& measure)
{
    TReportFigure f = Blank();
    if (!record.Started)
        f.Note = "No frequency response has been measured yet.";
    else if (!record.Error.empty())
        f.Note = "The sweep stopped: " + record.Error + " (the points before it are shown)";
    else if (!record.Complete)
        f.Note = "The sweep is not complete (the points so far are shown).";

    const TTracePalette& palette = ReportPalette();
    const std::vector<double> dashes[3] = {{}, {7, 4}, {2, 3}};
    std::vector<TReportCurve> gains, lags;
    double wLow = NaN, wHigh = NaN;
    for (int plant = 0; plant < TestPlantCount; ++plant) {
        // Colours 1 to 3 and the three dash patterns go round by plant number, so a fourth plant
        // would get the first one's pen again.
        TReportCurve c{std::string(TestPlants[plant].Title) + " (" + TestPlants[plant].Spoken + ")",
                       palette.Colors[1 + plant % 3], 2, dashes[plant % 3], {}};
        TReportCurve g = c, l = c;
        for (const TSweepPoint& pt : record.Points) {
            if (pt.Chart != plant)
                continue;
            g.Data.insert(g.Data.end(), {pt.AngularFrequency, pt.GainDb});
            l.Data.insert(l.Data.end(), {pt.AngularFrequency, pt.PhaseLag});
            // Zero and negative frequencies have no place on a decade axis, so they do not count
            // towards its range. Without a usable point both ends stay NaN and are handed to
            // DecadeAxis like that.
            if (std::isfinite(pt.AngularFrequency) && pt.AngularFrequency > 0) {
                wLow = std::isnan(wLow) ? pt.AngularFrequency : std::min(wLow, pt.AngularFrequency);
                wHigh = std::isnan(wHigh) ? pt.AngularFrequency : std::max(wHigh, pt.AngularFrequency);
            }
        }
        gains.push_back(std::move(g));
        lags.push_back(std::move(l));
    }
    const TReportAxis frequency = DecadeAxis(wLow, wHigh, "angular frequency (rad/s)");
    const struct {
        std::vector<TReportCurve>* Curves;
        const char* Label;
        int Top;
    } parts[] = {{&gains, "gain (dB)", FirstChartTop}, {&lags, "phase lag (deg; positive = output behind input)", 278}};
    for (const auto& part : parts) {
        TReportChart c;
        c.Left = ChartLeft;
        c.Width = ChartRight - ChartLeft;
        c.Top = part.Top;
        c.Height = 140;
        c.X = frequency;
        // Both charts share the frequency axis; only the lower one, told by its Top, gets the
        // labels.
        c.XLabels = part.Top != FirstChartTop;
        // Unlike in the time plot, the range starts from NaN, so the axis follows the data alone:
        // gains from -40 to -10 do not pull in zero.
        double low = NaN, high = NaN;
        for (const TReportCurve& k : *part.Curves)
            Extent(k.Data, low, high);
        c.Y = NiceAxis(low, high, 6, part.Label);
        c.Curves = *part.Curves;
        f.Charts.push_back(std::move(c));
    }
    const std::string title = record.Started && !record.PathTitle.empty()
                                  ? "Quorvel4 frequency response, " + record.PathTitle
                                  : "Quorvel4 frequency response";
    const THiddenValues& h = HiddenValues;
    const std::string parameters = record.Started
                                       ? "position gain " + ShownValue(h.PosGain, NumberText(record.PosGain)) +
                                             ", velocity gain " + ShownValue(h.VelGain, NumberText(record.VelGain)) +
                                             ", controller " + OnOff(record.Controlling)
                                       : "no parameters: no sweep";
    DrawHeading(f, title, parameters);
    // The legend once: the lags' curves are the gains' pens.
    for (const TReportChart& c : f.Charts)
        DrawReportChart(c, measure, f.Ops);
    DrawReportLegend(gains, ChartLeft, LegendTop, measure, f.Ops);
    return f;
}

TReportFigure CurrentReport(const TTextMeasure& measure)
{
    return ShowingSweep() ? SweepReport(SweepRecord, measure) : TimePlotReport(TimePlotRecord, measure, &KeptRuns);
}

std::string CurrentReportBytes(int format, const TTextMeasure& measure)
{
    // The range is tested before the index is used. An empty result means that there is no such
    // format or that its kind is not a report.
    if (format < 0 || format >= OutputFormatCount || OutputFormats[format].Kind != OutputReport)
        return {};
    const TReportFigure f = CurrentReport(measure);
    return OutputFormats[format].Figure(f.Ops, f.Area, ReportBackground(), measure);
}

TFigureBackground ReportBackground()
{
    TFigureBackground back;
    // Whatever is drawn in the window's colour comes out white, the paper the report's palette is
    // chosen for.
    back.WindowColor = clWhite;
    return back;
}
