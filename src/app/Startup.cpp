/*
 * Puts the program into its starting state and wires a window to the toolkit it runs on;
 * FormCreate runs last, when the globals and the form's own pointers are set.
 */
#include "app/Startup.h"

#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "model/SimState.h"
#include "timeplot/TimeResponse.h"

void InitProcessState()
{
    SimState = TSimState{};
    PlotGeometry = TPlotGeometry{};
    FormCanvas = nullptr;
    PanelTops = TPanelTops{};
    DisplayMode = DisplayNothing;
    Selection = 0;
    Running = false;
    TimePlotHeld = false;
    PerfFrequency = 0;
    for (TTraceLine& line : TraceLines)
        line.LastY = 0;
    PrevColumn = 0;
    SweepFreq = 0;
    SweepTime = 0;
}

void StartProgram(TQuorvel4& form, TApplication& app, TFormHost& host, TCanvas& formCanvas, TCanvas& imageCanvas)
{
    // Must come first: it clears FormCanvas and PanelTops, which are filled in below.
    InitProcessState();
    Application = &app;
    Quorvel4 = &form;
    form.Host = &host;
    form.Canvas = &formCanvas;
    FormCanvas = &formCanvas;
    PanelTops = {form.Button4.Top, form.Button5.Top, form.Button6.Top,
                 form.ErrForce.Top, form.ErrPos.Top, form.TargetPos.Top};
    form.Image1.Canvas = &imageCanvas;
    imageCanvas.BrushColor = clWhite; // the image is a white bitmap
    form.FormCreate();
}
