#pragma once
#include <string>

#include "common/Canvas.h"
#include "frequency/SweepRecord.h"

// One finished sweep the user keeps ("keep" while its charts are shown): the
// next sweeps of the same signal path draw its gain and phase lag behind
// their own, grey and dashed, with a line under the title naming its gains.
// One at a time: keeping another sweep replaces it.
struct TKeptSweep {
    bool Kept = false;
    TSweepRecord Record;
};
extern TKeptSweep KeptSweep;

// Keeps a copy of a finished sweep; what happened, for the user.
std::string KeepSweep(const TSweepRecord& record);
// Lets the kept sweep go; true when there was one.
bool ClearKeptSweep();

// The kept sweep's colour (5.1:1 on white) and its dashes, px on and off
// along each line.
inline constexpr TColor KeptSweepColor = RGB(0x6E, 0x6E, 0x6E);
inline constexpr int KeptSweepDashOn = 6, KeptSweepDashOff = 4;

// The kept sweep's points of one chart row, if a sweep of that path is kept,
// where the sweep puts them: drawn after the row's frame, before its points.
void DrawKeptSweepRow(TCanvas& canvas, int path, int row);
// "kept sweep (grey): position gain 1.5, velocity gain 75", under the title.
std::string KeptSweepCaption();
