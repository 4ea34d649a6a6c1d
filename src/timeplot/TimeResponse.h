#pragma once
#include "common/Colors.h"

// One trace of the time plot and the value, in pixels above the zero line, at
// which its previous segment ended.
struct TTraceLine {
    TColor Color;
    int LastY;
};

enum { RefTrace = 0, PositionTrace = 1, VelocityTrace = 2, ForceTrace = 3 };

extern TTraceLine TraceLines[4];
extern int PrevColumn; // column of the previous sample, shared by the traces

// Paints everything right of x = 250 white.
void ClearPlotArea();
// One segment of one trace, from the previous sample to (column, value).
void PlotTrace(int column, int value, int trace);
// Simulates a step response from rest and draws its four traces.
void RunTimeResponse();
