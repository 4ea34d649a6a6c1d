#pragma once
#include "common/Colors.h"
#include "model/SimState.h"

// The four traces of the time plot, in drawing order: what each plots (a
// field of SimState times a scale, in pixels above the zero line), its colour
// and its line in the legend.
struct TTrace {
    double TSimState::*Signal;
    double Scale;
    TColor Color;
    const char* LegendText;
    int LegendY;
};

inline constexpr TTrace Traces[4] = {
    {&TSimState::Target, 1, clBlack, " REF POSITION", 5},
    {&TSimState::MassPosition, 1, clRed, "     POSITION", 29},
    {&TSimState::MassVelocity, 0.1, clGreen, "    VELOCITY", 52},
    {&TSimState::Force, 0.001, clBlue, "       FORCE  ", 77},
};

enum { RefTrace = 0, PositionTrace = 1, VelocityTrace = 2, ForceTrace = 3 };
