#pragma once
#include <string_view>

#include "model/ExactModel.h"
#include "model/SimState.h"

// The signal paths a sweep can measure, one per response button, in the
// order of their Selection codes. A path here has a caption, a chart title
// and a sweep of its own; its button is a row of the window's control table
// (app/ControlTable.h) with a member and a click handler in TQuorvel4 that
// passes SignalPathOf(its name).
struct TSignalPath {
    const char* Button;  // the window's member that selects it
    const char* Caption; // the button's caption while the path is not selected
    const char* Title;   // drawn above the charts while it is measured
    double TSimState::*Input;
    double TSimState::*Output;
    int ModelInput;  // the same signals as the exact model's codes (ModelTarget, ...)
    int ModelOutput;
};

inline constexpr TSignalPath SignalPaths[] = {
    {"ErrForce", "Err --> Force", "ERROR TO FORCE", &TSimState::PosError, &TSimState::Force,
     ModelPosError, ModelForce},
    {"ErrPos", "Err --> Position", "ERROR TO POSITION", &TSimState::PosError, &TSimState::MassPosition,
     ModelPosError, ModelPosition},
    {"TargetPos", "Target --> Position", "TARGET TO POSITION", &TSimState::Target, &TSimState::MassPosition,
     ModelTarget, ModelPosition},
};
inline constexpr int SignalPathCount = static_cast<int>(sizeof SignalPaths / sizeof SignalPaths[0]);

// The Selection code of the path whose button has this name; -1 for none.
constexpr int SignalPathOf(std::string_view button)
{
    for (int code = 0; code < SignalPathCount; ++code)
        if (button == SignalPaths[code].Button)
            return code;
    return -1;
}

// The Selection code of the time plot, one past the last path.
inline constexpr int TimePlotSelection = SignalPathCount;
