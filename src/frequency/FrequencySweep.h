#pragma once
#include "model/SimState.h"

// Test frequency in Hz and time within the current cycle of the test signal.
extern double SweepFreq;
extern double SweepTime;

// Pi as the nearest double.
constexpr double Pi = 3.14159265358979323846;

// Measures gain and phase from input to output (two fields of SimState) for
// the three test plants at 13 frequencies from 0.1 to 13 rad/s, drawing the
// charts as it goes. Ends with DisplayMode DisplaySweepFinished; gives the user's plant back.
void RunFrequencySweep(double TSimState::*input, double TSimState::*output);
