#pragma once

// The run loop's state: what the idle handler runs next. The response buttons
// and the sweep write it as well as the start-up and the idle handler.
extern int DisplayMode;         // 1 time plot, 2 sweep pending, 3 sweep finished
extern int Selection;           // 0-2 the selected response, 3 the time plot
extern bool Running;            // off: the idle handler does nothing
// On after a time plot failed with an error: the idle handler does nothing
// until the user operates a track bar or clicks a button with a handler
// (which clear it), so the failing plot is not started again and again, each
// time with a new error box. Running keeps its own meaning: a failed sweep
// switches it off and leaves the hold alone.
extern bool TimePlotHeld;
extern long long PerfFrequency; // performance-counter ticks per second
