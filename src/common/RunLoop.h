#pragma once

// The run loop's state: what the idle handler runs next. The response buttons
// and the sweep write it as well as the start-up and the idle handler.
extern int DisplayMode;         // 1 time plot, 2 sweep pending, 3 sweep finished
extern int Selection;           // 0-2 the selected response, 3 the time plot
extern bool Running;            // off: the idle handler does nothing
extern long long PerfFrequency; // performance-counter ticks per second
