#pragma once
#include "common/PlotGeometry.h"

// The control panel's captions, drawn by every time-plot run beside the
// groups of controls they name, in drawing order; each group's accessible
// name says its caption in words. A line's top is its group's control's top
// (none: the panel's top) and an offset.
struct TPanelCaptionLine {
    const char* Text;
    int Left;
    int TPanelTops::*Below; // nullptr: from the panel's top
    int Offset;
};
struct TPanelGroup {
    const char* Name;
    TPanelCaptionLine Lines[3];
    int LineCount;
};

enum { ReferenceGroup = 0, GainsGroup = 1, LoadGroup = 2, ResponsesGroup = 3 };
inline constexpr TPanelGroup PanelGroups[] = {
    {"Adjust reference", {{"ADJUST", 205, nullptr, 0}, {"REF", 215, nullptr, 15}}, 2},
    {"Adjust gains", {{"ADJUST", 160, nullptr, 30}, {" GAINS", 162, nullptr, 70}}, 2},
    {"Adjust load parameters",
     {{"ADJUST", 160, &TPanelTops::Button4, 10}, {"LOAD", 165, &TPanelTops::Button5, 0},
      {"PARAMETERS", 140, &TPanelTops::Button6, -10}},
     3},
    {"Find frequency responses",
     {{"FIND", 200, &TPanelTops::ErrForce, 0}, {"FREQUENCY", 180, &TPanelTops::ErrPos, 5},
      {"RESPONSES", 180, &TPanelTops::TargetPos, 10}},
     3},
};

// A caption line's top in the panel as it is laid out now.
inline int PanelCaptionTop(const TPanelCaptionLine& line, const TPanelTops& tops)
{
    return (line.Below ? tops.*line.Below : 0) + line.Offset;
}
