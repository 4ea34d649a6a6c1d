#include "timeplot/TimeResponse.h"

#include <utility>
#include <vector>

#include "common/MathError.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "model/SimState.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/Palettes.h"
#include "timeplot/PanelCaptions.h"
#include "timeplot/RunRecord.h"

TTraceLine TraceLines[4] = {{Traces[0].Color, 0}, {Traces[1].Color, 0}, {Traces[2].Color, 0}, {Traces[3].Color, 0}};
int PrevColumn = 0;
TRunRecord TimePlotRecord;
bool KeepTimePlotRecord = true;

namespace {

// The run's parameters as the run starts (before its first step, so with the
// force it carries in), the samples emptied (the storage
// kept for the next run); where the first sample goes.
TRunSample* StartRecord(long long steps)
{
    TRunRecord& r = TimePlotRecord;
    r.Started = true;
    r.Complete = false;
    r.Error.clear();
    const TSimState& s = SimState;
    r.Parameters = {s.PosGain,    s.VelGain,   s.LoadMass, s.TotalMass,
                    s.SpringRate, s.DampingRate, PlotGeometry.HalfFormHeight - s.RefLevel,
                    s.Controlling, PlotGeometry.SavedClientWidth,
                    steps < 0 ? 0.0 : static_cast<double>(steps / 10) / 200, s.Force, s.TimeStep};
    return r.Samples.Prepare(steps < 0 ? 0 : static_cast<std::size_t>(steps / 10 + 1));
}

// A palette whose traces differ in width draws them one after another, the
// widest first, so that a thinner trace lies over a thicker one where they
// meet (the position settled on the reference): drawn column by column, each
// column's wider segment would cover the thinner ones of the column before.
bool LayeredTraces(const TTracePalette& palette)
{
    for (int t = PositionTrace; t <= ForceTrace; ++t)
        if (palette.Widths[t] != palette.Widths[RefTrace])
            return true;
    return false;
}

// The values kept for a layered palette, one per column and trace.
std::vector<int> LayeredValues[4];

void DrawLayeredTraces()
{
    const TTracePalette& palette = CurrentTracePalette();
    int order[4] = {RefTrace, PositionTrace, VelocityTrace, ForceTrace};
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && palette.Widths[order[j]] > palette.Widths[order[j - 1]]; --j)
            std::swap(order[j], order[j - 1]);
    for (const int trace : order) {
        const std::vector<int>& values = LayeredValues[trace];
        TraceLines[trace].LastY = 0;
        PrevColumn = 0;
        for (std::size_t column = 0; column < values.size(); ++column) {
            PlotTrace(static_cast<int>(column), values[column], trace);
            PrevColumn = static_cast<int>(column);
        }
    }
}

} // namespace

void PlotTrace(int column, int value, int trace)
{
    TCanvas& canvas = *FormCanvas;
    TTraceLine& line = TraceLines[trace];
    canvas.PenColor = line.Color;
    // The width is read for each segment, while the colour was copied when the run began.
    canvas.PenWidth = CurrentTracePalette().Widths[trace];
    canvas.MoveTo(PrevColumn + PlotLeft, PixelSub(PlotGeometry.HalfFormHeight, line.LastY));
    canvas.LineTo(column + PlotLeft, PixelSub(PlotGeometry.HalfFormHeight, value));
    line.LastY = value;
}

void RunTimeResponse()
{
    TCanvas& canvas = *FormCanvas;
    const TPlotGeometry& g = PlotGeometry;

    ClearPlotArea();
    ResetRun();
    for (int trace = RefTrace; trace <= ForceTrace; ++trace) {
        TraceLines[trace].Color = CurrentTracePalette().Colors[trace];
        TraceLines[trace].LastY = 0;
    }
    PrevColumn = 0;
    const bool layered = LayeredTraces(CurrentTracePalette());
    for (std::vector<int>& values : LayeredValues)
        values.clear();

    canvas.PenWidth = 2;
    canvas.PenColor = clBlack;
    canvas.MoveTo(PlotLeft, g.HalfFormHeight);
    canvas.LineTo(g.SavedClientWidth - 1, g.HalfFormHeight);

    // Captions of the control panel, in the canvas's current font colour.
    canvas.SetFontSize(8);
    for (const TPanelGroup& group : PanelGroups)
        for (int i = 0; i < group.LineCount; ++i)
            canvas.TextOut(group.Lines[i].Left, PanelCaptionTop(group.Lines[i], PanelTops), group.Lines[i].Text);
    // The kept runs behind the live traces (nothing without any).
    DrawKeptRuns(canvas);

    const long long steps = (static_cast<long long>(g.SavedClientWidth) - 251) * 10;
    const bool keep = KeepTimePlotRecord;
    TRunSample* kept = keep ? StartRecord(steps) : nullptr;
    if (steps < 0) {
        if (keep)
            TimePlotRecord.Complete = true;
        return;
    }
    try {
        for (long long count = 0; count <= steps; ++count) {
            StepSimulation();
            if (count % 10 == 0) {
                const int column = static_cast<int>(count / 10);
                // The new target takes effect from the next step and holds for
                // ten steps: the plant reacts one column after the reference.
                SimState.Target = column >= StepColumn ? g.HalfFormHeight - SimState.RefLevel : 0;
                for (int trace = RefTrace; trace <= ForceTrace; ++trace) {
                    const int value = RoundToInt(Traces[trace].Scale * (SimState.*Traces[trace].Signal));
                    if (layered)
                        LayeredValues[trace].push_back(value);
                    else
                        PlotTrace(column, value, trace);
                }
                PrevColumn = column;
                // Kept once all four are drawn: the record holds what the
                // picture shows.
                if (keep)
                    *kept++ = {column, SimState.MassPosition, SimState.MassVelocity, SimState.Force};
            }
        }
    } catch (const EMathError& e) {
        if (layered)
            DrawLayeredTraces();
        if (keep) {
            TimePlotRecord.Samples.Keep(kept);
            TimePlotRecord.Error = e.what();
        }
        throw;
    }
    if (layered)
        DrawLayeredTraces();
    if (keep) {
        TimePlotRecord.Samples.Keep(kept);
        TimePlotRecord.Complete = true;
    }
}
