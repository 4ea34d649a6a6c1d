#include "timeplot/TimeResponse.h"

#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "model/SimState.h"
#include "timeplot/Palettes.h"

TTraceLine TraceLines[4] = {{Traces[0].Color, 0}, {Traces[1].Color, 0}, {Traces[2].Color, 0}, {Traces[3].Color, 0}};
int PrevColumn = 0;

void PlotTrace(int column, int value, int trace)
{
    TCanvas& canvas = *FormCanvas;
    TTraceLine& line = TraceLines[trace];
    canvas.PenColor = line.Color;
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

    canvas.PenWidth = 2;
    canvas.PenColor = clBlack;
    canvas.MoveTo(PlotLeft, g.HalfFormHeight);
    canvas.LineTo(g.SavedClientWidth - 1, g.HalfFormHeight);

    // Captions of the control panel, in the canvas's current font colour.
    canvas.SetFontSize(8);
    const TPanelTops& tops = PanelTops;
    canvas.TextOut(205, 0, "ADJUST");
    canvas.TextOut(215, 15, "REF");
    canvas.TextOut(160, 30, "ADJUST");
    canvas.TextOut(162, 70, " GAINS");
    canvas.TextOut(160, tops.Button4 + 10, "ADJUST");
    canvas.TextOut(165, tops.Button5, "LOAD");
    canvas.TextOut(140, tops.Button6 - 10, "PARAMETERS");
    canvas.TextOut(200, tops.ErrForce, "FIND");
    canvas.TextOut(180, tops.ErrPos + 5, "FREQUENCY");
    canvas.TextOut(180, tops.TargetPos + 10, "RESPONSES");

    const long long steps = (static_cast<long long>(g.SavedClientWidth) - 251) * 10;
    if (steps < 0)
        return;
    for (long long count = 0; count <= steps; ++count) {
        StepSimulation();
        if (count % 10 == 0) {
            const int column = static_cast<int>(count / 10);
            // The new target takes effect from the next step and holds for
            // ten steps: the plant reacts one column after the reference.
            SimState.Target = column >= 30 ? g.HalfFormHeight - SimState.RefLevel : 0;
            for (int trace = RefTrace; trace <= ForceTrace; ++trace)
                PlotTrace(column, RoundToInt(Traces[trace].Scale * (SimState.*Traces[trace].Signal)), trace);
            PrevColumn = column;
        }
    }
}
