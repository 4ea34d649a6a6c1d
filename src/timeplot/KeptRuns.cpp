/*
 * Holds a small set of finished runs so that they can be compared with the live one on the time
 * plot. KeepRun, RemoveKeptRun and ClearKeptRuns change the shared list KeptRuns and return a
 * sentence telling the user what happened. DrawKeptRuns reads that list, draws each run as a
 * dashed trace, then has KeptRunLabels word and place the labels by way of ParameterChanges and
 * StackLabels. A run's number is its place in the list plus one, so it can change when an earlier
 * run goes.
 */
#include "timeplot/KeptRuns.h"

#include <algorithm>
#include <numeric>

#include "common/Figure.h"
#include "common/FontTable.h"
#include "common/PlainNumber.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "model/HiddenValues.h"
#include "model/SimState.h"
#include "timeplot/Palettes.h"
#include "timeplot/Traces.h"

// Oldest run first: KeepRun appends at the end and drops from the front.
TKeptRuns KeptRuns;

namespace {

std::string Described(int number, const TRunParameters& p)
{
    const THiddenValues& h = HiddenValues;
    return "run " + std::to_string(number) + " (position gain " + ShownValue(h.PosGain, ShortestText(p.PosGain)) +
           ", velocity gain " + ShownValue(h.VelGain, ShortestText(p.VelGain)) + ")";
}

// The label's font: the panel captions' 8 points.
constexpr int LabelPoints = 8;

// The y of a kept sample on the plot, as the live position trace draws it.
int SampleY(const TRunSample& s)
{
    // Subtracting from the middle puts positive positions higher up. The scale is read at each
    // call, so a kept run follows the live trace's present scale, not the one it was recorded
    // under.
    return PixelSub(PlotGeometry.HalfFormHeight, RoundToInt(Traces[PositionTrace].Scale * s.MassPosition));
}

} // namespace

// Stores a copy of a finished run and makes room first if the list is full. An empty run is
// refused, which KeptRunLabels relies on when it takes the index of the last sample.
std::string KeepRun(const TRunRecord& record)
{
    if (!record.Started || !record.Complete || record.Samples.empty())
        return record.Started && !record.Error.empty() ? "A run that stopped with an error is not kept."
                                                       : "There is no finished run to keep yet.";
    auto kept = std::make_unique<TKeptRun>();
    kept->Record.Parameters = record.Parameters;
    kept->Record.Samples.CopyFrom(record.Samples);
    kept->Record.Complete = true;
    kept->Record.Started = true;
    // Measured from the copy, so its parameters, samples and flags have to be filled in first.
    kept->Measures = MeasureStep(kept->Record);
    std::string told;
    // The oldest run is described before it is erased, while its parameters still exist. The
    // others then move down one number, so the former run 2 becomes run 1.
    if (static_cast<int>(KeptRuns.Runs.size()) == MaxKeptRuns) {
        told = " The oldest, " + Described(1, KeptRuns.Runs.front()->Record.Parameters) +
               ", was let go: at most " + std::to_string(MaxKeptRuns) + " runs are kept.";
        KeptRuns.Runs.erase(KeptRuns.Runs.begin());
    }
    KeptRuns.Runs.push_back(std::move(kept));
    const int n = static_cast<int>(KeptRuns.Runs.size());
    return "Kept " + Described(n, record.Parameters) + ", " + std::to_string(n) + " of " +
           std::to_string(MaxKeptRuns) + "." + told;
}

// Takes the number as the user sees it, from 1; anything outside 1 to the count changes nothing.
// Later runs move down by one.
std::string RemoveKeptRun(int number)
{
    const int n = static_cast<int>(KeptRuns.Runs.size());
    if (n == 0)
        return "No run is kept.";
    if (number < 1 || number > n)
        return "There is no kept run " + std::to_string(number) + ": runs 1 to " + std::to_string(n) + " are kept.";
    // The text is built before the erase, because afterwards this index would mean the next run or
    // none.
    const std::string what = Described(number, KeptRuns.Runs[static_cast<std::size_t>(number - 1)]->Record.Parameters);
    KeptRuns.Runs.erase(KeptRuns.Runs.begin() + (number - 1));
    return "Removed kept " + what + "; " + std::to_string(n - 1) + " kept.";
}

std::string ClearKeptRuns()
{
    const std::size_t n = KeptRuns.Runs.size();
    KeptRuns.Runs.clear();
    return n == 0 ? "No run is kept." : "Cleared the " + std::to_string(n) + " kept runs.";
}

// Tells whether a dash pattern draws at a column. Even entries are strokes and odd ones gaps,
// repeated over their total length. With lengths 6 and 3, column 16 falls at 7 in the period of 9;
// taking off the 6 leaves 1, inside the gap, so the answer is false. A pattern with no length
// gives a solid line.
bool DashOn(const TDashPattern& dash, int column)
{
    int period = 0;
    for (int i = 0; i < dash.Count; ++i)
        period += dash.Lengths[i];
    int at = period > 0 ? column % period : 0;
    for (int i = 0; i < dash.Count; ++i) {
        if (at < dash.Lengths[i])
            return i % 2 == 0;
        at -= dash.Lengths[i];
    }
    return true;
}

TRunParameters LiveRunParameters()
{
    const TSimState& s = SimState;
    // A client width of 1051 gives 800 columns and a value of 4.0 below; a width under 251 gives 0
    // instead of a negative value.
    const long long columns = static_cast<long long>(PlotGeometry.SavedClientWidth) - 251;
    return {s.PosGain,    s.VelGain,   s.LoadMass, s.TotalMass,
            s.SpringRate, s.DampingRate, PlotGeometry.HalfFormHeight - s.RefLevel,
            s.Controlling, PlotGeometry.SavedClientWidth,
            columns < 0 ? 0.0 : static_cast<double>(columns) / 200, s.Force, s.TimeStep};
}

// Compares only the six numbers and the controller switch listed here. A difference in total mass,
// force, time step or client width adds no entry, so such runs are still labelled as having the
// same parameters.
std::vector<TParameterChange> ParameterChanges(const TRunParameters& kept, const TRunParameters& live)
{
    std::vector<TParameterChange> changes;
    // A hidden value that differs is said to differ, with neither number.
    auto number = [&changes](const char* shortName, const char* spoken, double a, double b, bool hidden) {
        // An exact comparison: the smallest difference counts as a change.
        if (a != b)
            changes.push_back({shortName, spoken, hidden ? HiddenValueMark : ShortestText(a),
                               hidden ? HiddenValueMark : ShortestText(b)});
    };
    const THiddenValues& h = HiddenValues;
    number("Kp", "position gain", kept.PosGain, live.PosGain, h.PosGain);
    number("Kv", "velocity gain", kept.VelGain, live.VelGain, h.VelGain);
    number("m", "load mass", kept.LoadMass, live.LoadMass, h.LoadMass);
    number("k", "spring rate", kept.SpringRate, live.SpringRate, h.SpringRate);
    number("c", "damping rate", kept.DampingRate, live.DampingRate, h.DampingRate);
    number("step", "step height", kept.StepHeight, live.StepHeight, h.StepHeight);
    if (kept.Controlling != live.Controlling)
        changes.push_back({"control", "controller", kept.Controlling ? "on" : "off", live.Controlling ? "on" : "off"});
    return changes;
}

// Gives text such as "2: Kp 3 -> 5, control on -> off", kept value first and live value second.
std::string KeptRunLabel(int number, const TRunParameters& kept, const TRunParameters& live)
{
    std::string label = std::to_string(number) + ":";
    const std::vector<TParameterChange> changes = ParameterChanges(kept, live);
    if (changes.empty())
        return label + " same parameters";
    for (std::size_t i = 0; i < changes.size(); ++i)
        label += std::string(i ? ", " : " ") + changes[i].Short + " " + changes[i].Kept + " -> " + changes[i].Live;
    return label;
}

// Finds a top for each label near its wanted centre, without overlaps, in three passes. Take
// height 10, top 2, bottom 40 and centres 20, 22 and 45. Pushing down gives 15, 26 and 40; pushing
// up from the bottom gives 8, 19 and 30.
std::vector<int> StackLabels(const std::vector<int>& wantedCentres, int height, int top, int bottom)
{
    const std::size_t n = wantedCentres.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // By the y wanted; equal ones in the order given.
    std::stable_sort(order.begin(), order.end(),
                     [&wantedCentres](std::size_t a, std::size_t b) { return wantedCentres[a] < wantedCentres[b]; });
    // One pixel is kept free between neighbouring labels.
    const int pitch = height + 1;
    std::vector<long long> tops(n);
    long long previous = 0;
    for (std::size_t k = 0; k < n; ++k) {
        long long want = static_cast<long long>(wantedCentres[order[k]]) - height / 2;
        want = std::max<long long>(want, top);
        if (k > 0)
            want = std::max(want, previous + pitch);
        tops[k] = previous = want;
    }
    // Pushed past the bottom: up again from there, never above the top
    // unless the column cannot fit.
    long long limit = static_cast<long long>(bottom) - height;
    for (std::size_t k = n; k-- > 0;) {
        tops[k] = std::min(tops[k], limit);
        limit = tops[k] - pitch;
    }
    // Too many labels for the column: they are packed from the top and the last ones run past the
    // bottom. With bottom 30 in the example above, the tops become 2, 13 and 24.
    if (n && tops[0] < top)
        for (std::size_t k = 0; k < n; ++k)
            tops[k] = top + static_cast<long long>(k) * pitch;
    std::vector<int> result(n);
    // Back from sorted order to the caller's order, so that result i belongs to wanted centre i.
    for (std::size_t k = 0; k < n; ++k)
        result[order[k]] = static_cast<int>(tops[k]);
    return result;
}

// Works in two passes, since the x where the leaders end depends on the widest label, known only
// once all are measured.
std::vector<TKeptLabel> KeptRunLabels(const TRunParameters& live)
{
    std::vector<TKeptLabel> labels;
    if (KeptRuns.Runs.empty())
        return labels;
    const int height = WindowFontCell(WindowFontPixelsOfPoints(LabelPoints)).Height();
    const int right = PlotGeometry.SavedClientWidth - 4;
    int leftmost = right;
    for (std::size_t i = 0; i < KeptRuns.Runs.size(); ++i) {
        TKeptLabel l;
        l.Text = KeptRunLabel(static_cast<int>(i + 1), KeptRuns.Runs[i]->Record.Parameters, live);
        l.Width = EstimateTextBox(l.Text, true, LabelPoints).Width;
        l.Height = height;
        l.Left = right - l.Width - l.Width / 8; // room for the toolkit's own advances
        leftmost = std::min(leftmost, l.Left);
        labels.push_back(std::move(l));
    }
    // The leaders meet their traces a little left of the column of labels.
    const int traceX = std::max(PlotLeft, leftmost - 14);
    std::vector<int> wanted;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TSampleList& samples = KeptRuns.Runs[i]->Record.Samples;
        const int lastColumn = static_cast<int>(std::max<long long>(0, static_cast<long long>(PlotGeometry.SavedClientWidth) - 251));
        // The column serves as an index into the samples, and the x is then read from the sample
        // found, so the leader ends on a recorded point.
        int column = std::min(traceX - PlotLeft, lastColumn);
        // A run that ends earlier (kept at a narrower client): its last sample.
        std::size_t at = std::min(samples.size() - 1, static_cast<std::size_t>(std::max(0, column)));
        labels[i].TraceX = PlotLeft + samples[at].Column;
        labels[i].TraceY = SampleY(samples[at]);
        wanted.push_back(labels[i].TraceY);
    }
    // Leaves a margin of 2 pixels at the top and bottom of the client area.
    const std::vector<int> tops = StackLabels(wanted, height, 2, PlotGeometry.SavedClientHeight - 2);
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i].Top = tops[i];
    return labels;
}

void DrawKeptRuns(TCanvas& canvas)
{
    if (KeptRuns.Runs.empty())
        return;
    const TTracePalette& palette = CurrentTracePalette();
    const int lastColumn = PlotGeometry.SavedClientWidth - 251;
    canvas.PenColor = palette.KeptColor;
    canvas.PenWidth = palette.KeptWidth;
    for (std::size_t r = 0; r < KeptRuns.Runs.size(); ++r) {
        // The dash goes by place in the list, so a run takes on another pattern when an earlier
        // one is removed. The table needs an entry for each run that can be kept.
        const TDashPattern& dash = KeptRunDashes[r];
        const TSampleList& samples = KeptRuns.Runs[r]->Record.Samples;
        // Each dash as one line per straight stretch: a point is left out
        // where the line goes on in the same direction.
        bool drawing = false;
        int x0 = 0, y0 = 0, dx = 0, dy = 0, px = 0, py = 0;
        // Draws the pending stretch from its start to the furthest point reached; does nothing
        // when none is pending or it has no length.
        auto flush = [&] {
            if (drawing && (px != x0 || py != y0)) {
                canvas.MoveTo(x0, y0);
                canvas.LineTo(px, py);
            }
        };
        for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
            const TRunSample& a = samples[i];
            const TRunSample& b = samples[i + 1];
            if (b.Column > lastColumn)
                break; // a wider run than the plot now: cut at its edge
            // The column where a segment starts decides for the whole segment.
            if (!DashOn(dash, a.Column)) {
                flush();
                drawing = false;
                continue;
            }
            const int ax = PlotLeft + a.Column, ay = SampleY(a), bx = PlotLeft + b.Column, by = SampleY(b);
            // Extends the stretch if the segment starts where it ended and has the same slope,
            // compared by cross products to avoid a division. After a step of 1 right and 2 down,
            // another such step gives 1*2 == 2*1 and is merged; 1 right and 3 down gives 2 against
            // 3 and starts a new line.
            if (drawing && px == ax && py == ay && (bx - ax) * dy == (by - ay) * dx) {
                px = bx;
                py = by;
                continue;
            }
            flush();
            drawing = true;
            x0 = ax;
            y0 = ay;
            px = bx;
            py = by;
            dx = bx - ax;
            dy = by - ay;
        }
        // The last stretch is still pending when the loop ends or breaks at the plot's edge.
        flush();
    }
    // The labels, each on its opaque box, and a leader to its trace.
    // (The panel's captions take the canvas's font colour: it is given back.)
    const TColor brush = canvas.BrushColor, font = canvas.FontColor;
    const bool inPoints = canvas.FontInPoints;
    const int fontSize = canvas.FontSize;
    canvas.PenWidth = 1;
    canvas.BrushColor = clWhite;
    canvas.FontColor = clBlack;
    canvas.SetFontSize(LabelPoints);
    // Worked out anew at each drawing, so the wording follows the live parameters as they change.
    for (const TKeptLabel& l : KeptRunLabels(LiveRunParameters())) {
        canvas.MoveTo(l.Left - 2, l.Top + l.Height / 2);
        canvas.LineTo(l.TraceX, l.TraceY);
        canvas.TextOut(l.Left, l.Top, l.Text);
    }
    canvas.BrushColor = brush;
    canvas.FontColor = font;
    canvas.FontInPoints = inPoints;
    canvas.FontSize = fontSize;
}
