#include "common/RunLoop.h"

int DisplayMode = 0;
int Selection = 0;
bool Running = false;
bool TimePlotHeld = false;
long long PerfFrequency = 0;
