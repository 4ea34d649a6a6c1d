#pragma once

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

// Run-loop state.
extern int DisplayMode;  // 1 time plot, 2 sweep pending, 3 sweep finished
extern int Selection;    // 0-2 the selected response, 3 the time plot
extern bool Running;     // off: the idle handler does nothing
extern long long PerfFrequency; // performance-counter ticks per second
