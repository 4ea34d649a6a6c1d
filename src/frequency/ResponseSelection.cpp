/*
 * Switches between the time plot and a sweep: a click only records the choice, and the sweep
 * branch acts on it later.
 */
#include "frequency/ResponseSelection.h"

#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "frequency/SignalPaths.h"

void ResponseButtonClick(int code, TButton& button)
{
    // With path 0 selected, a click on path 1 changes neither selection nor mode.
    if (Selection == TimePlotSelection)
        Selection = code;
    else if (Selection == code)
        Selection = TimePlotSelection;

    button.SetCaption(Selection == code ? "TO TIME PLOT" : SignalPaths[code].Caption);

    if (Selection == code) {
        DisplayMode = DisplaySweepPending;
    } else if (Selection == TimePlotSelection) {
        DisplayMode = DisplayTimePlot;
        // A sweep switches Running off, so the time plot needs it back on.
        Running = true;
        ClearPlotArea();
    }
}

void RunSweepBranch()
{
    ClearPlotArea();
    if (Selection >= 0 && Selection < SignalPathCount)
        RunFrequencySweep(SignalPaths[Selection].Input, SignalPaths[Selection].Output);
    else
        DisplayMode = DisplayTimePlot;
}
