#pragma once
#include "common/Controls.h"

// The response buttons: a click on the button of a signal path (its index in
// SignalPaths, the Selection code) selects its measurement, or returns to the
// time plot when it is already selected; while another measurement is
// selected it does nothing but reset its own caption.
void ResponseButtonClick(int code, TButton& button);

// The run loop's branch for a pending sweep.
void RunSweepBranch();
