#include "app/Startup.h"

#include "common/PlotGeometry.h"
#include "frequency/FrequencySweep.h"
#include "model/SimState.h"
#include "timeplot/TimeResponse.h"

void InitProcessState()
{
    SimState = TSimState{};
    PlotGeometry = TPlotGeometry{};
    DisplayMode = 0;
    Selection = 0;
    Running = false;
    PerfFrequency = 0;
    for (TTraceLine& line : TraceLines)
        line.LastY = 0;
    PrevColumn = 0;
    SweepFreq = 0;
    SweepTime = 0;
}

void StartProgram(TQuorvel4& form, TApplication& app, TFormHost& host, TCanvas& formCanvas, TCanvas& imageCanvas)
{
    InitProcessState();
    Application = &app;
    Quorvel4 = &form;
    form.Host = &host;
    form.Canvas = &formCanvas;
    form.Image1.Canvas = &imageCanvas;
    imageCanvas.BrushColor = clWhite; // the image is a white bitmap
    form.FormCreate();
}
