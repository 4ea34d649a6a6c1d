/*
 * Defines the run loop's shared state, which starts out idle.
 */
#include "common/RunLoop.h"

int DisplayMode = DisplayNothing;
int Selection = 0;
bool Running = false;
bool TimePlotHeld = false;
long long PerfFrequency = 0;
