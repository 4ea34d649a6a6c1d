#include "timeplot/TimeResponse.h"

#include "app/Quorvel4.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "model/SimState.h"

TTraceLine TraceLines[4] = {{clBlack, 0}, {clRed, 0}, {clGreen, 0}, {clBlue, 0}};
int PrevColumn = 0;

void ClearPlotArea()
{
    TCanvas& canvas = *Quorvel4->Canvas;
    canvas.BrushColor = clWhite;
    canvas.FillRect(PlotLeft, 0, PixelAdd(PlotGeometry.SavedClientWidth, 250), PlotGeometry.SavedClientHeight);
}

void PlotTrace(int column, int value, int trace)
{
    TCanvas& canvas = *Quorvel4->Canvas;
    TTraceLine& line = TraceLines[trace];
    canvas.PenColor = line.Color;
    canvas.PenWidth = 2;
    canvas.MoveTo(PrevColumn + PlotLeft, PixelSub(PlotGeometry.HalfFormHeight, line.LastY));
    canvas.LineTo(column + PlotLeft, PixelSub(PlotGeometry.HalfFormHeight, value));
    line.LastY = value;
}

void RunTimeResponse()
{
    TCanvas& canvas = *Quorvel4->Canvas;
    const TPlotGeometry& g = PlotGeometry;

    ClearPlotArea();
    ResetRun();
    for (TTraceLine& line : TraceLines)
        line.LastY = 0;
    PrevColumn = 0;

    canvas.PenWidth = 2;
    canvas.PenColor = clBlack;
    canvas.MoveTo(PlotLeft, g.HalfFormHeight);
    canvas.LineTo(g.SavedClientWidth - 1, g.HalfFormHeight);

    // Captions of the control panel, in the canvas's current font colour.
    canvas.SetFontSize(8);
    const TQuorvel4& form = *Quorvel4;
    canvas.TextOut(205, 0, "ADJUST");
    canvas.TextOut(215, 15, "REF");
    canvas.TextOut(160, 30, "ADJUST");
    canvas.TextOut(162, 70, " GAINS");
    canvas.TextOut(160, form.Button4.Top + 10, "ADJUST");
    canvas.TextOut(165, form.Button5.Top, "LOAD");
    canvas.TextOut(140, form.Button6.Top - 10, "PARAMETERS");
    canvas.TextOut(200, form.ErrForce.Top, "FIND");
    canvas.TextOut(180, form.ErrPos.Top + 5, "FREQUENCY");
    canvas.TextOut(180, form.TargetPos.Top + 10, "RESPONSES");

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
            PlotTrace(column, RoundToInt(SimState.Target), RefTrace);
            PlotTrace(column, RoundToInt(SimState.MassPosition), PositionTrace);
            PlotTrace(column, RoundToInt(0.1 * SimState.MassVelocity), VelocityTrace);
            PlotTrace(column, RoundToInt(0.001 * SimState.Force), ForceTrace);
            PrevColumn = column;
        }
    }
}
