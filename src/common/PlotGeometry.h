#pragma once
#include "common/Canvas.h"

// The plot area begins at x = 250; time-plot columns and chart x offsets are
// measured from it.
constexpr int PlotLeft = 250;

// Captured once at start-up and never updated, also not when the window is
// restored or resized.
struct TPlotGeometry {
    int HalfFormHeight;    // y of the time plot's zero line
    int SavedClientWidth;  // client size of the maximised window
    int SavedClientHeight;
};
extern TPlotGeometry PlotGeometry;

// The main window's drawing surface, on which the time plot and the charts
// are drawn; set by start-up.
extern TCanvas* FormCanvas;

// The tops of the control-panel buttons beside which the time plot writes its
// captions, as the window lays them out; set by start-up.
struct TPanelTops {
    int Button4, Button5, Button6;
    int ErrForce, ErrPos, TargetPos;
};
extern TPanelTops PanelTops;

// Paints everything right of x = 250 white.
void ClearPlotArea();
