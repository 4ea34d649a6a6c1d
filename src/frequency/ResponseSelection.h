#pragma once
#include "common/Controls.h"

// The three response buttons: Selection code 0 error to force, 1 error to
// position, 2 target to position; 3 is the time plot.
extern const char* const ResponseCaptions[3];
extern const char* const ResponseTitles[3];

// Click on the response button of code c: selects its measurement, or returns
// to the time plot when it is already selected; does nothing but reset its own
// caption while another measurement is selected.
void ResponseButtonClick(int code, TButton& button);

// The run loop's branch for a pending sweep.
void RunSweepBranch();
