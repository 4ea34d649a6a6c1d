#pragma once

// The run loop's state: what the idle handler runs next. The response buttons
// and the sweep write it as well as the start-up and the idle handler.
extern int DisplayMode;         // one of the Display... codes below
extern int Selection;           // 0-2 the selected response, 3 the time plot
extern bool Running;            // off: the idle handler does nothing
// On after a time plot failed with an error: the idle handler does nothing
// until the user operates a track bar or clicks a button with a handler
// (the window's handlers clear it), so the failing plot is not started again and again, each
// time with a new error box. Running keeps its own meaning: a failed sweep
// switches it off and leaves the hold alone.
extern bool TimePlotHeld;
extern long long PerfFrequency; // performance-counter ticks per second

// What DisplayMode says the idle handler runs next.
inline constexpr int DisplayNothing = 0;       // before start-up
inline constexpr int DisplayTimePlot = 1;      // a time plot per call
inline constexpr int DisplaySweepPending = 2;  // the selected sweep, once
inline constexpr int DisplaySweepFinished = 3; // nothing: the charts stay

// A sweep is pending from the click on a response button until its run.
inline bool SweepPending() { return DisplayMode == DisplaySweepPending && Running; }
