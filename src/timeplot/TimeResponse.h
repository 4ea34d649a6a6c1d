#pragma once
#include "common/Colors.h"
#include "timeplot/Traces.h"

// One trace of the time plot and the value, in pixels above the zero line, at
// which its previous segment ended.
struct TTraceLine {
    TColor Color;
    int LastY;
};

extern TTraceLine TraceLines[4];
extern int PrevColumn; // column of the previous sample, shared by the traces

// One segment of one trace, from the previous sample to (column, value).
void PlotTrace(int column, int value, int trace);
// Simulates a step response from rest and draws its four traces.
void RunTimeResponse();
